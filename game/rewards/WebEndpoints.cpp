/*
 * Reads the addresses of the online features from JSON and checks them while loading, so that a
 * bad one is reported with its file and key. Load reads the asset file first and passes the result
 * to a second Read, which replaces just the keys that the data folder's file has. FormatText fills
 * numbered placeholders and also serves the checks on address formats.
 */
#include "game/rewards/WebEndpoints.h"

#include <fstream>

#include "platform/vehicle/DataReader.h"
#include "platform/web/WebClient.h"

namespace Vex::Utils {

// The asset file must exist, since Read throws when it cannot open one; the data folder's file is
// optional.
WebEndpoints WebEndpoints::Load(const std::filesystem::path& assetFolder, const std::filesystem::path& dataFolder) {
    WebEndpoints endpoints = Read(assetFolder / FileName);
    const std::filesystem::path local = dataFolder / FileName;
    if (!dataFolder.empty() && std::filesystem::exists(local)) endpoints = Read(local, std::move(endpoints));
    return endpoints;
}

WebEndpoints WebEndpoints::Read(const std::filesystem::path& file, WebEndpoints e) {
    std::ifstream in(file);
    if (!in) throw af::DataError(file.string() + ": cannot be read");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& ex) {
        throw af::DataError(file.filename().string() + ": not JSON: " + ex.what());
    }
    af::DataReader root(doc, file.filename().string());
    root.OnlyKeys({"timeServer", "bannerServerURL", "storePage", "facebookShare", "vkShare", "privacy"});
    auto address = [&](const char* key, std::string& into) {
        // A missing key keeps the value passed in, while an empty text replaces it and so switches
        // the address off.
        if (!root.Has(key)) return;
        if (!doc.at(key).is_string()) root.Fail(key, "an address (or an empty text)");
        std::string value = doc.at(key).get<std::string>();
        // Placeholders are filled with sample letters first, so the check sees an address without
        // their braces.
        if (!value.empty() && !af::WebClient::IsFetchableUrl(FormatText(value, {"a", "b"})))
            root.Fail(key, "an http or https address without spaces");
        into = std::move(value);
    };
    address("timeServer", e.timeServer);
    address("bannerServerURL", e.bannerServerURL);
    address("storePage", e.storePage);
    address("facebookShare", e.facebookShare);
    address("vkShare", e.vkShare);
    // With both arguments empty, {0} and {1} vanish, so a brace that remains belongs to something
    // else, such as {2}.
    if (FormatText(e.bannerServerURL, {"", ""}).find_first_of("{}") != std::string::npos)
        root.Fail("bannerServerURL", "no placeholders but {0} and {1}");
    if (root.Has("privacy")) {
        const nlohmann::json& rows = doc.at("privacy");
        if (!rows.is_array()) root.Fail("privacy", "a list of {prefix, url} rows");
        // The list replaces the inherited rows as a whole; the two are not merged.
        e.privacy.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            af::DataReader row(rows[i], root.Key("privacy") + "[" + std::to_string(i) + "]");
            row.OnlyKeys({"prefix", "url"});
            PrivacyRow r{row.Text("prefix"), row.Text("url")};
            if (r.prefix.size() != 10) row.Fail("prefix", "the first 10 characters of a package identifier");
            if (!af::WebClient::IsFetchableUrl(r.url)) row.Fail("url", "an http or https address without spaces");
            e.privacy.push_back(std::move(r));
        }
    }
    return e;
}

// Works in one pass with single-digit indexes, and inserted text is not scanned again. With the
// arguments "a" and "b", "{0}-{2}" gives "a-{2}".
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
            format[i + 1] <= '9' && static_cast<size_t>(format[i + 1] - '0') < args.size()) {
            out += args[static_cast<size_t>(format[i + 1] - '0')];
            i += 2;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace Vex::Utils
