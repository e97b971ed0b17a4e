#include "tools/Md5.h"

#include "dbg/Log.h"
#include "tools/DigestContext.h"
#include "tools/FileSystemTools.h"

#include <openssl/evp.h>

namespace qx {
namespace tools {

std::string Md5::transformToString(const unsigned char* bytes, unsigned int length)
{
    (void)length;
    return DigestContext::toHex(bytes, 16);
}

std::string Md5::compute(const std::string& bytes)
{
    DigestContext ctx(EVP_md5());
    ctx.update(bytes.data(), bytes.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    ctx.finish(digest);
    return transformToString(digest, 32);
}

std::string Md5::compute(boost::iostreams::file_descriptor_source& stream)
{
    QX_LOG_FUNCTION(log);
    DigestContext ctx(EVP_md5());
    ctx.updateFrom(stream);
    unsigned char digest[EVP_MAX_MD_SIZE];
    ctx.finish(digest);
    return transformToString(digest, 32);
}

std::string Md5::compute(const std::wstring& path)
{
    const auto stream = FileSystemTools::getInStream(path, false);
    const std::string text = compute(*stream);
    stream->close();
    return text;
}

} // namespace tools
} // namespace qx
