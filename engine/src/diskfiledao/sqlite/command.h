#pragma once
// A statement that changes data.
//
// - execute(): one step; 0 when it finished (SQLITE_DONE), else the step's
//   code (100 when the statement produced a row, the specific error code
//   when it failed).
// - execute_all(): the prepared statement, then each further statement of
//   the text's tail in turn, the bindings moved to each; 0 when every one
//   finished, else the first other code (a tail that does not prepare, or
//   whose bindings cannot be moved, answers that code).
// - binder(i) << a << b ... binds a, b, ... to the parameters i, i+1, ...
// See statement for preparation, binding and finishing.

#include "diskfiledao/sqlite/statement.h"

#include <string>

namespace qx {
namespace diskfiledao {
namespace sqlite {

class command : public statement {
  public:
    class bindstream {
      public:
        bindstream(command& cmd, int index) : m_cmd(cmd), m_index(index) {}
        template <class T> bindstream& operator<<(T value)
        {
            m_cmd.bind(m_index++, value);
            return *this;
        }
        bindstream& operator<<(const char* value)
        {
            m_cmd.bind(m_index++, value, false);
            return *this;
        }
        bindstream& operator<<(const std::string& value)
        {
            m_cmd.bind(m_index++, value.c_str(), false);
            return *this;
        }

      private:
        command& m_cmd;
        int m_index;
    };

    command(database& db, const char* sql = nullptr);
    ~command() override;

    int execute();
    int execute_all();
    bindstream binder(int index = 1) { return bindstream(*this, index); }
};

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
