#pragma once
// Limits of the web client, with their defaults in one place. Every download is bounded: how
// long it may take to connect and in all, how many bytes a text or a picture may have, how many
// redirects are followed, how large a decoded picture may be. Servers are checked against the
// system's certificate authorities, or only against `caFile` when one is given (tests trust
// their own test authority that way; verification itself is never switched off).
#include <cstddef>
#include <string>

namespace af {

struct WebSettings {
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 10;    // the whole transfer, redirects included
    std::size_t maxTextBytes = 64 * 1024;
    std::size_t maxPictureBytes = 2 * 1024 * 1024;
    int maxPictureSide = 2048;          // pixels, either way
    int maxRedirects = 3;
    int maxRequests = 16;               // in flight and waiting; more are refused at once
    std::string caFile;                 // PEM bundle; empty: the system's authorities
    std::string userAgent = "Armorfall/1.0";

    // Out-of-range values are brought into range, each with a logged warning.
    WebSettings Clamped() const;
};

} // namespace af
