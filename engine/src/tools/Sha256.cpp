#include "tools/Sha256.h"

#include "dbg/Log.h"
#include "tools/DigestContext.h"
#include "tools/FileSystemTools.h"

#include <openssl/evp.h>

namespace qx {
namespace tools {

std::string Sha256::transformToString(const unsigned char* bytes, unsigned int length)
{
    return DigestContext::toHex(bytes, length / 2);
}

std::string Sha256::compute(const std::string& bytes)
{
    DigestContext ctx(EVP_sha256());
    ctx.update(bytes.data(), bytes.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    ctx.finish(digest);
    return transformToString(digest, 64);
}

std::string Sha256::compute(boost::iostreams::file_descriptor_source& stream)
{
    QX_LOG_FUNCTION(log);
    DigestContext ctx(EVP_sha256());
    ctx.updateFrom(stream);
    unsigned char digest[EVP_MAX_MD_SIZE];
    ctx.finish(digest);
    return transformToString(digest, 64);
}

std::string Sha256::compute(const std::wstring& path, bool bypassCache)
{
    const auto stream = FileSystemTools::getInStream(path, bypassCache);
    const std::string text = compute(*stream);
    stream->close();
    return text;
}

} // namespace tools
} // namespace qx
