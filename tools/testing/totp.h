#pragma once

// Time-based one-time codes as an authenticator app makes them: HMAC-SHA-1
// over 30-second steps, 6 digits, the key in RFC 4648 base32.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velquin::testing::totp {

inline constexpr std::int64_t kStepSeconds = 30;
inline constexpr int kDigits = 6;

inline std::string base32Encode(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out += alphabet[(buffer >> (bits - 5)) & 0x1f];
            bits -= 5;
        }
    }
    if (bits > 0) {
        out += alphabet[(buffer << (5 - bits)) & 0x1f];
    }
    while (out.size() % 8 != 0) {
        out += '=';
    }
    return out;
}

// Upper or lower case, padding optional; none for any other character.
inline std::optional<std::string> base32Decode(const std::string& text) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a';
        } else if (c >= '2' && c <= '7') {
            value = c - '2' + 26;
        } else if (c == '=') {
            continue;
        } else {
            return std::nullopt;
        }
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return out;
}

// RFC 4226 with the counter of the given step.
inline std::string hotp(const std::string& key, std::uint64_t counter) {
    unsigned char message[8];
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), message, sizeof message, digest, &length);
    const int offset = digest[length - 1] & 0x0f;
    const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                                 (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(digest[offset + 2]) << 8) |
                                 static_cast<std::uint32_t>(digest[offset + 3]);
    std::string code = std::to_string(binary % 1000000);
    return std::string(kDigits - code.size(), '0') + code;
}

inline std::int64_t stepAt(std::int64_t unixSeconds) {
    return unixSeconds / kStepSeconds;
}

// The code for the base32 key at the moment; empty when the key does not decode.
inline std::string codeAt(const std::string& base32Key, std::int64_t unixSeconds) {
    const auto key = base32Decode(base32Key);
    if (!key) {
        return {};
    }
    return hotp(*key, static_cast<std::uint64_t>(stepAt(unixSeconds)));
}

// Whether code is the key's code for the step of the moment or a neighbour.
inline bool accepts(const std::string& base32Key, const std::string& code, std::int64_t unixSeconds,
                    int window = 1) {
    const auto key = base32Decode(base32Key);
    if (!key || code.size() != kDigits) {
        return false;
    }
    const std::int64_t step = stepAt(unixSeconds);
    for (std::int64_t s = step - window; s <= step + window; ++s) {
        if (s >= 0 && hotp(*key, static_cast<std::uint64_t>(s)) == code) {
            return true;
        }
    }
    return false;
}

// A fresh 160-bit key in base32, as services issue them.
inline std::string newSecret() {
    unsigned char raw[20];
    RAND_bytes(raw, sizeof raw);
    return base32Encode(std::string(reinterpret_cast<const char*>(raw), sizeof raw));
}

} // namespace velquin::testing::totp
