/*
 * Lets a digesting stream run without storing anything, by reporting each block as written.
 */
#include "qj/DummyMd5Consumer.h"

int DummyMd5Consumer::write(const char*, int count)
{
    return count;
}

void DummyMd5Consumer::stop() {}

std::string DummyMd5Consumer::getLastStreamSHA256() const
{
    return std::string();
}

std::string DummyMd5Consumer::getLastStreamMD5() const
{
    return std::string();
}
