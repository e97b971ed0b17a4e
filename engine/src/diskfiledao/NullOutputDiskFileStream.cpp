/*
 * A sink for bytes nobody keeps.
 */
#include "diskfiledao/NullOutputDiskFileStream.h"

NullOutputDiskFileStream::NullOutputDiskFileStream() = default;

NullOutputDiskFileStream::~NullOutputDiskFileStream() = default;

int NullOutputDiskFileStream::write(const char*, int count)
{
    // Reporting the full count lets a caller that repeats short writes finish after one call.
    return count;
}

void NullOutputDiskFileStream::stop() {}

std::string NullOutputDiskFileStream::getLastStreamSHA256() const
{
    return std::string();
}

std::string NullOutputDiskFileStream::getLastStreamMD5() const
{
    return std::string();
}
