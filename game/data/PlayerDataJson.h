#pragma once
// The JSON form of the progress record: the format of assets/catalogue.json and of
// `armorfall profile show`. Each record's fields are listed once, in one function that both the
// reader and the writer run (as the save file's Serialize), and enumerations are written and read
// by their names from EnumTraits, so what the tool prints the catalogue reader reads back.
#include <stdexcept>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "PlayerData.h"

// A document that does not fit the format; the message names the source and the key, e.g.
// "catalogue.json: tanks[2].tankStats.armor: expected a number".
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole record: stocks, upgrade rows, tanks, missions, crew and the menu's choices.
nlohmann::json ToJson(const PlayerData& record);

// Reads a record written by ToJson or by hand. Missing required keys, unknown keys, wrong kinds
// and enumeration names that do not exist throw CatalogueError prefixed with `source`; the
// record's invariants are not checked here (Catalogue::FromJson does).
PlayerData PlayerDataFromJson(const nlohmann::json& document, std::string_view source);
