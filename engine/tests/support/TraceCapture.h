#pragma once
// Switches the engine's trace on for one test: a temporary folder with
// "__LOG__/log_FS.txt" stands for the initial working directory. cells()
// reads back what one thread column holds, line by line: the depth dots and
// the text, without the fill and separator of the column. The destructor
// switches the trace off again and removes the folder.

#include "dbg/Log.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qx {
namespace test {

class TraceCapture {
  public:
    TraceCapture()
        : m_dir(boost::filesystem::temp_directory_path() /
                boost::filesystem::unique_path("qx-trace-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(m_dir / "__LOG__");
        std::ofstream((m_dir / "__LOG__" / "log_FS.txt").string());
        qx::dbg::Log::resetForTesting(m_dir);
    }
    ~TraceCapture()
    {
        qx::dbg::Log::resetForTesting(m_dir / "gone");
        boost::system::error_code ec;
        boost::filesystem::remove_all(m_dir, ec);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The texts of column `slot` on every line that has one, in order. A text
    // that ends in spaces loses them here, like the column's fill.
    std::vector<std::string> cells(std::size_t slot = 0) const
    {
        std::ifstream in((m_dir / "__LOG__" / "log_FS.txt").string());
        std::vector<std::string> texts;
        for (std::string line; std::getline(in, line);) {
            const std::size_t start = 16 + 31 * slot;
            if (line.size() <= start)
                continue;
            std::string text = line.substr(start);
            // A text that fits leaves the fill and the separator after it; a
            // longer one runs to the end of the line.
            const std::size_t separator = text.size() > 30 && text[30] == '|' ? 30 : std::string::npos;
            if (separator != std::string::npos)
                text.erase(separator);
            text.erase(text.find_last_not_of(" |") + 1);
            if (!text.empty())
                texts.push_back(text);
        }
        return texts;
    }

  private:
    boost::filesystem::path m_dir;
};

} // namespace test
} // namespace qx
