#pragma once
// The addresses the game's online extras use, as settings of the build: the network-time
// endpoint, the promotion list's address format, the store and share pages and the privacy
// table. Authored in assets/web-endpoints.json; a file of the same name in the data folder
// overrides the keys it has (a tester's own servers). An empty address means "not configured":
// the feature then stays quiet (no time, no banner). A service of the engine.
#include <filesystem>
#include <string>
#include <vector>

namespace Vex::Utils {

struct PrivacyRow {
    std::string prefix;  // the first 10 characters of a package identifier
    std::string url;
};

struct WebEndpoints {
    static constexpr const char* FileName = "web-endpoints.json";

    std::string timeServer;       // GET answers the current date and time as text
    std::string bannerServerURL;  // {0} the publisher's company name, {1} the platform name
    std::string storePage;        // the game's store page; "?id=<package>" is added
    std::string facebookShare;    // share page; "?u=<store address>" is added
    std::string vkShare;          // share page; "?url=<store address>" is added
    std::vector<PrivacyRow> privacy;

    // The assets' file, then the data folder's over it. Throws af::DataError naming the file
    // and the key: an address that is not http(s), a prefix that is not 10 characters, a list
    // format with other placeholders than {0} and {1}.
    static WebEndpoints Load(const std::filesystem::path& assetFolder, const std::filesystem::path& dataFolder);
    // One file over `base`.
    static WebEndpoints Read(const std::filesystem::path& file, WebEndpoints base = {});
};

// Replaces "{0}", "{1}", ... in `format` with the arguments; other text stays as written.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

} // namespace Vex::Utils
