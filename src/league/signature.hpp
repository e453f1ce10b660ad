#pragma once
// Ed25519 signatures (libsodium): each board signs its snapshots, the hub signs
// the standings, and nobody holds another's secret. Keys travel as hex text.
#include <string>
#include <string_view>

namespace league {

struct KeyPair {
  std::string publicHex;  // 64 hex digits
  std::string secretHex;  // 128 hex digits
};

KeyPair NewKeyPair();
// The detached signature of message, as 128 hex digits. Throws LeagueError on
// a malformed secret key.
std::string Sign(std::string_view message, std::string_view secretHex);
// Whether signatureHex is publicHex's signature of message; false for any
// malformed key or signature.
bool Verify(std::string_view message, std::string_view signatureHex, std::string_view publicHex);
// A digest of the bytes (BLAKE2b, 64 hex digits): whether a table changed.
std::string Digest(std::string_view bytes);
// The public key of a secret key.
std::string PublicOf(std::string_view secretHex);

}  // namespace league
