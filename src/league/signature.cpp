/*
 * Wraps libsodium's signing, checking and hashing so that callers handle keys, signatures and
 * digests as hex text. Each public function starts the library, turns hex into fixed-size buffers
 * where it needs to, makes the call and returns hex or a yes or no. A malformed secret key throws,
 * while malformed input to a check is simply a failed check.
 */
#include "league/signature.hpp"

#include <sodium.h>

#include <vector>

#include "league/league_error.hpp"

namespace league {

namespace {

void StartSodium() {
  // sodium_init returns 1 when the library is already running, so repeated calls are harmless and
  // only a negative result is an error.
  if (sodium_init() < 0) throw LeagueError("the signature library cannot start");
}

std::string Hex(const unsigned char* bytes, size_t n) {
  // sodium_bin2hex also writes a terminating zero, so two bytes need five characters; the zero is
  // then popped to leave four digits.
  std::string text(2 * n + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, n);
  text.pop_back();
  return text;
}

// Exactly n bytes from 2n hex digits, or nothing.
bool Unhex(std::string_view hex, unsigned char* out, size_t n) {
  if (hex.size() != 2 * n) return false;
  size_t got = 0;
  // No separators are allowed for, and with no end pointer given, a stray character anywhere makes
  // the decoding fail.
  return sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &got, nullptr) == 0 && got == n;
}

}  // namespace

KeyPair NewKeyPair() {
  StartSodium();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  KeyPair pair{Hex(pk, sizeof pk), Hex(sk, sizeof sk)};
  // Wipes the raw copy from the stack; the hex copy lives on in the returned pair, which is the
  // caller's to look after.
  sodium_memzero(sk, sizeof sk);
  return pair;
}

std::string Sign(std::string_view message, std::string_view secretHex) {
  StartSodium();
  unsigned char sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
  if (!Unhex(secretHex, sk, sizeof sk)) throw LeagueError("the secret key is malformed");
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return Hex(sig, sizeof sig);
}

bool Verify(std::string_view message, std::string_view signatureHex, std::string_view publicHex) {
  StartSodium();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sig[crypto_sign_BYTES];
  if (!Unhex(publicHex, pk, sizeof pk) || !Unhex(signatureHex, sig, sizeof sig)) return false;
  return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), pk) == 0;
}

std::string Digest(std::string_view bytes) {
  StartSodium();
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  return Hex(out, sizeof out);
}

std::string PublicOf(std::string_view secretHex) {
  StartSodium();
  unsigned char sk[crypto_sign_SECRETKEYBYTES], pk[crypto_sign_PUBLICKEYBYTES];
  if (!Unhex(secretHex, sk, sizeof sk)) throw LeagueError("the secret key is malformed");
  // libsodium's 64-byte secret key holds the seed followed by the public key, so this copies out
  // the second half.
  crypto_sign_ed25519_sk_to_pk(pk, sk);
  sodium_memzero(sk, sizeof sk);
  return Hex(pk, sizeof pk);
}

}  // namespace league
