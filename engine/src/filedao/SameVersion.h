#pragma once
// The rule by which two copies of a file are the same version: what
// File::isSameAge answers, for any caller that holds the facts of the two
// copies without their items (a walk comparing listing records) and must
// decide exactly as isSameAge does.
//   1. Different sizes: not the same version (a new size is a new content,
//      whenever it was written).
//   2. Modification times (UTC) at most 2 whole seconds apart (the
//      difference truncated toward zero): the same version.
//   3. Otherwise the digests decide (sameDigest, asked only now: a digest
//      may cost a read of the whole content).
// isSameDigest is step 3: this copy's digest empty: not the same; digests of
// the same form (both plain MD5s, or keyed under one key) are compared as
// they are; a plain MD5 (a computer file's) against a store that keeps
// keyed digests (an enciphered profile, dao::ContentDigest) is keyed under
// that store's key first, and also matches a plain MD5 that an earlier
// build kept there; keyed under two different keys: never the same.
//
// Pure functions; any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class ContentDigest;
}

namespace filedao {

class IFileDao;

bool isSameVersion(std::uint64_t mySize, std::uint64_t theirSize, long long secondsApart,
                   const std::function<bool()>& sameDigest);

// Forms: null for the plain MD5 (see contentDigestOf).
bool isSameDigest(const std::string& mine, const dao::ContentDigest* myForm, const std::string& theirs,
                  const dao::ContentDigest* theirForm);

// The form in which a DAO's store keeps digests (its file operator's
// contentDigest); null for the plain MD5.
std::shared_ptr<const dao::ContentDigest> contentDigestOf(const IFileDao& dao);

} // namespace filedao
} // namespace qx
