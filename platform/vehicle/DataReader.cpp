/*
 * Checks and converts the fields of one JSON object, throwing DataError at the first that does not
 * fit. Getters fetch the value through Get, test its type and limits, and convert it last;
 * failures pass through Fail, which puts the object's path in front. Object extends that path for
 * a nested reader. A reader refers to the JSON node without copying it, so the document must
 * outlive it.
 */
#include "DataReader.h"

#include <cmath>
#include <sstream>

namespace af {
namespace {

// Stream formatting keeps large limits short: 1e9f prints as 1e+09.
std::string Range(float lo, float hi) {
    std::ostringstream out;
    out << lo << " to " << hi;
    return out.str();
}

} // namespace

// The message uses the member, because the parameter has already been moved from.
DataReader::DataReader(const nlohmann::json& n, std::string w) : node(n), where(std::move(w)) {
    if (!node.is_object()) throw DataError(where + ": expected an object");
}

std::string DataReader::Key(std::string_view key) const { return where + "." + std::string(key); }

void DataReader::Fail(std::string_view key, std::string_view expected) const {
    throw DataError(Key(key) + ": " + std::string(expected));
}

const nlohmann::json& DataReader::Get(std::string_view key) const {
    auto it = node.find(key);
    if (it == node.end()) Fail(key, "missing");
    return *it;
}

std::string DataReader::Text(std::string_view key) const {
    const auto& v = Get(key);
    // The type test comes first: get_ref on a non-string would throw the JSON library's own
    // exception instead of DataError.
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) Fail(key, "expected a non-empty text");
    return v.get<std::string>();
}

std::string DataReader::OptionalText(std::string_view key, std::string fallback) const {
    // An explicit null counts as left out, but an empty text is returned as it is.
    if (!Has(key) || node.at(std::string(key)).is_null()) return fallback;
    const auto& v = Get(key);
    if (!v.is_string()) Fail(key, "expected a text");
    return v.get<std::string>();
}

int DataReader::Integer(std::string_view key, int lo, int hi) const {
    const auto& v = Get(key);
    // A value written as 5.0 is refused, being stored as floating point. Comparing as long long
    // catches 3000000000 before it is narrowed to int.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        Fail(key, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return v.get<int>();
}

// The fallback is not checked against the limits, and a null value fails in Integer.
int DataReader::OptionalInteger(std::string_view key, int fallback, int lo, int hi) const {
    return Has(key) ? Integer(key, lo, hi) : fallback;
}

float DataReader::Number(std::string_view key, float lo, float hi) const {
    const auto& v = Get(key);
    // NaN stands for a non-number, so the isfinite test rejects both; NaN would slip through the
    // two comparisons.
    double d = v.is_number() ? v.get<double>() : std::nan("");
    if (!std::isfinite(d) || d < lo || d > hi) Fail(key, "expected a number from " + Range(lo, hi));
    return static_cast<float>(d);
}

float DataReader::OptionalNumber(std::string_view key, float fallback, float lo, float hi) const {
    return Has(key) ? Number(key, lo, hi) : fallback;
}

bool DataReader::Flag(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_boolean()) Fail(key, "expected true or false");
    return v.get<bool>();
}

Vec3 DataReader::Vector(std::string_view key, float lo, float hi) const {
    const auto& v = Get(key);
    std::string expected = "expected [x, y, z] with each from " + Range(lo, hi);
    if (!v.is_array() || v.size() != 3) Fail(key, expected);
    float c[3];
    for (size_t i = 0; i < 3; ++i) {
        double d = v[i].is_number() ? v[i].get<double>() : std::nan("");
        if (!std::isfinite(d) || d < lo || d > hi) Fail(key, expected);
        c[i] = static_cast<float>(d);
    }
    return {c[0], c[1], c[2]};
}

DataReader DataReader::Object(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_object()) Fail(key, "expected an object");
    return DataReader(v, Key(key));
}

const nlohmann::json& DataReader::Array(std::string_view key) const {
    const auto& v = Get(key);
    if (!v.is_array() || v.empty()) Fail(key, "expected a non-empty array");
    return v;
}

// Names must match exactly, including case: "Price" is unknown where "price" is listed.
void DataReader::OnlyKeys(std::initializer_list<std::string_view> known) const {
    for (auto it = node.begin(); it != node.end(); ++it) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || it.key() == k;
        if (!ok) Fail(it.key(), "unknown key");
    }
}

} // namespace af
