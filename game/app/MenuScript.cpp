/*
 * Turns script text into ScriptStep values, and a step back into text; nothing is carried out
 * here. ParseScript cuts each line into a command word and the rest, and ParseLine picks the kind
 * and passes the rest to the helpers. A bad line ends in Fail, which throws with the line number,
 * so parsing stops at the first one and no partial list is returned.
 */
#include "game/app/MenuScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <sstream>

namespace app {
namespace {

// The carriage return is in the set so that scripts with Windows line endings parse the same. A
// text of blanks only gives an empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void Fail(int line, const std::string& why) {
    throw ScriptError("line " + std::to_string(line) + ": " + why);
}

// The number must use up the whole text: "5s" is refused because stop falls short of end, and
// "inf" because it is not finite. Zero passes, a negative number does not. A refused text may
// still have changed `out`.
bool ParseSeconds(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc{} && stop == end && std::isfinite(out) && out >= 0;
}

double Seconds(int line, const std::string& what, const std::string& text) {
    double value = 0;
    if (!ParseSeconds(text, value)) Fail(line, what + " needs a number of seconds, got '" + text + "'");
    return value;
}

// "A|B|C" into its names, each trimmed and none empty.
std::vector<std::string> Names(int line, const std::string& command, const std::string& text) {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (true) {
        // Each pass takes the text up to the next bar, and the last pass finds none. "A||B" fails
        // on the second pass, with "after '|'" in the message because A is already stored.
        const auto bar = text.find('|', start);
        std::string name = Trim(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        // Quotes come off each name after the split, so "Play Now"|Shop gives Play Now and Shop.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        if (name.empty()) Fail(line, command + " needs a widget name" + (names.empty() ? "" : " after '|'"));
        names.push_back(std::move(name));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return names;
}

// Splits "NAME rest" where NAME may be in double quotes; `rest` is trimmed.
void SplitName(int line, const std::string& command, const std::string& text, std::string& name, std::string& rest) {
    if (!text.empty() && text.front() == '"') {
        const auto close = text.find('"', 1);
        if (close == std::string::npos) Fail(line, command + ": a quoted name has no closing quote");
        // For "Gold Text" 500 the closing quote is at index 10, so the name is the 9 characters
        // from index 1 and the rest is 500.
        name = text.substr(1, close - 1);
        rest = Trim(text.substr(close + 1));
    } else {
        // With no blank, `space` is npos: the whole text becomes the name and the rest stays
        // empty.
        const auto space = text.find_first_of(" \t");
        name = text.substr(0, space);
        rest = space == std::string::npos ? "" : Trim(text.substr(space));
    }
    if (name.empty()) Fail(line, command + " needs a widget name");
}

// The names of a wait, with an optional time-out as the last word.
void NamesAndTimeout(int line, const std::string& command, const std::string& text, ScriptStep& step,
                     double fallback) {
    // The fallback stands unless the last word is a number. "Menu 5" waits up to 5 s for Menu,
    // while "Play Now" stays one name with the default time. A single word has no blank before it,
    // so even a number is then taken as a name.
    step.seconds = fallback;
    std::string names = text;
    const auto space = text.find_last_of(" \t");
    if (space != std::string::npos) {
        double seconds = 0;
        const std::string last = Trim(text.substr(space));
        // A quoted name ends in a quote, never in a number.
        if (ParseSeconds(last, seconds)) {
            step.seconds = seconds;
            names = Trim(text.substr(0, space));
        }
    }
    step.names = Names(line, command, names);
}

// Expects `rest` already trimmed. Each branch fills the fields its kind uses and leaves the others
// at their defaults.
ScriptStep ParseLine(int line, const std::string& command, const std::string& rest) {
    ScriptStep step;
    step.line = line;
    if (command == "click") {
        step.kind = ScriptStep::Kind::Click;
        step.names = Names(line, command, rest);
    } else if (command == "wait") {
        step.kind = ScriptStep::Kind::Wait;
        step.seconds = Seconds(line, command, rest);
    } else if (command == "until-visible") {
        step.kind = ScriptStep::Kind::UntilVisible;
        NamesAndTimeout(line, command, rest, step, DefaultVisibleTimeout);
    } else if (command == "until-scene") {
        step.kind = ScriptStep::Kind::UntilScene;
        NamesAndTimeout(line, command, rest, step, DefaultSceneTimeout);
        // Names splits at bars here too, so "A|B" has to be refused afterwards.
        if (step.names.size() != 1) Fail(line, "until-scene takes one scene name");
    } else if (command == "expect") {
        step.kind = ScriptStep::Kind::Expect;
        std::string name, text;
        SplitName(line, command, rest, name, text);
        // The quotes are optional and come off only as a pair; a bare "" becomes empty and is
        // refused next.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        if (text.empty()) Fail(line, "expect needs a text after the widget name");
        step.names = {name};
        step.text = text;
    } else if (command == "autopilot") {
        step.kind = ScriptStep::Kind::Autopilot;
        if (rest != "on" && rest != "off") Fail(line, "autopilot takes on or off, got '" + rest + "'");
        step.on = rest == "on";
    } else if (command == "screenshot") {
        step.kind = ScriptStep::Kind::Screenshot;
        if (rest.empty()) Fail(line, "screenshot needs a file name");
        step.text = rest;
    } else {
        // The list in this message is written by hand, so a new command needs adding here as well
        // as a branch above.
        Fail(line, "unknown step '" + command +
                       "' (click, wait, until-visible, until-scene, expect, autopilot, screenshot)");
    }
    return step;
}

} // namespace

std::vector<ScriptStep> ParseScript(std::istream& in) {
    std::vector<ScriptStep> steps;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        // Counted before blank and comment lines are skipped, so messages give the line number in
        // the file.
        ++line;
        text = Trim(text);
        // A # starts a comment only at the front of the trimmed line; further on it belongs to the
        // arguments.
        if (text.empty() || text.front() == '#') continue;
        const auto space = text.find_first_of(" \t");
        const std::string command = text.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(text.substr(space));
        steps.push_back(ParseLine(line, command, rest));
    }
    return steps;
}

std::vector<ScriptStep> ParseScriptFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw ScriptError("cannot read the script " + file.string());
    return ParseScript(in);
}

// Works from the parsed fields, so a default time-out is spelled out: "until-scene Menu" comes
// back as "until-scene Menu 60".
std::string Describe(const ScriptStep& step) {
    std::string names;
    for (const std::string& n : step.names) names += (names.empty() ? "" : "|") + n;
    std::ostringstream seconds;
    // The stream prints 60 as "60", where std::to_string would give "60.000000".
    seconds << step.seconds;
    switch (step.kind) {
    case ScriptStep::Kind::Click: return "click " + names;
    case ScriptStep::Kind::Wait: return "wait " + seconds.str();
    case ScriptStep::Kind::UntilVisible: return "until-visible " + names + " " + seconds.str();
    case ScriptStep::Kind::UntilScene: return "until-scene " + names + " " + seconds.str();
    case ScriptStep::Kind::Expect: return "expect " + names + " " + step.text;
    case ScriptStep::Kind::Autopilot: return std::string("autopilot ") + (step.on ? "on" : "off");
    case ScriptStep::Kind::Screenshot: return "screenshot " + step.text;
    }
    return {};
}

} // namespace app
