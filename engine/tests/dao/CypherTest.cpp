/*
 * Checks that a Cypher hands back the callbacks and chunk size it was built with, first using
 * counting lambdas, then bound AES methods that must restore a chunk in place.
 */
#include "dao/Cypher.h"
#include "encrypt/AES128CryptoAlgorithm.h"

#include <boost/bind/bind.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <string>

using qx::dao::Cypher;
using qx::encrypt::AES128CryptoAlgorithm;

namespace {

TEST(Cypher, GivesBackItsCallbacksAndChunkSize)
{
    int encrypted = 0, decrypted = 0;
    // Separate counters and different lengths (3 and 5) expose swapped callbacks; neither lambda
    // touches the pointer, so null will do.
    Cypher cypher([&](unsigned char*, unsigned long n) { encrypted += static_cast<int>(n); },
                  [&](unsigned char*, unsigned long n) { decrypted += static_cast<int>(n); }, 7);
    EXPECT_EQ(cypher.getChunkSize(), 7u);
    cypher.getEncrypter()(nullptr, 3);
    cypher.getDecrypter()(nullptr, 5);
    EXPECT_EQ(encrypted, 3);
    EXPECT_EQ(decrypted, 5);
}

TEST(Cypher, OverAesRestoresAChunkAndKeepsTheAlgorithmAlive)
{
    typedef void (AES128CryptoAlgorithm::*InPlace)(unsigned char*, unsigned long);
    boost::shared_ptr<Cypher> cypher;
    {
        boost::shared_ptr<AES128CryptoAlgorithm> aes(new AES128CryptoAlgorithm(std::string(16, 's')));
        using namespace boost::placeholders;
        // Each bind stores a copy of the shared_ptr; a raw pointer would dangle once aes leaves
        // this block.
        cypher.reset(
            new Cypher(boost::bind(static_cast<InPlace>(&AES128CryptoAlgorithm::crypt), aes, _1, _2),
                       boost::bind(static_cast<InPlace>(&AES128CryptoAlgorithm::decrypt), aes, _1, _2),
                       aes->getChunkSize()));
    } // only the callbacks hold the algorithm now
    ASSERT_EQ(cypher->getChunkSize(), 16u);
    // Exactly 16 characters, one whole chunk.
    const std::string original = "sixteen bytes!!!";
    std::string chunk = original;
    unsigned char* data = reinterpret_cast<unsigned char*>(&chunk[0]);
    cypher->getEncrypter()(data, 16);
    // Without this, callbacks that do nothing would pass the round trip.
    EXPECT_NE(chunk, original);
    cypher->getDecrypter()(data, 16);
    EXPECT_EQ(chunk, original);
}

} // namespace
