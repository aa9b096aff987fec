#pragma once
// Where every remote call that reaches a networked object is checked and run. Each call is
// accepted only from the sender its rule allows (the relay stamps the sender; nobody can claim
// another's actor): the master's calls from the master, a tank's own calls from whoever controls
// the tank, a hit only from a machine that controls a tank of the other side, with a finite
// damage no tank could exceed. Arguments must have the call's count and types and name what
// the receiver expects (its own view id, a known map, a tank of the round). A refused call is
// logged with its sender and changes nothing. Called by NetworkIdentity::OnRemoteCall.
#include <string>
#include <string_view>

#include "platform/netservice/ClientTypes.h"

class NetworkIdentity;
class PlayerData;

void ReceiveCall(NetworkIdentity& view, std::string_view method, const af::net::ValueList& args,
                 const af::net::RpcInfo& info);

// The most damage one shell of any tank of the record can deal (the strongest gun with every
// damage step bought and the strongest shell), and the most armour any tank can have.
float MaxShellDamage(const PlayerData& record, float bestAmmoBonus);
float MaxTankArmour(const PlayerData& record);

// A player's name as the result panels and health bars show it: at most 32 bytes, with the
// markup's characters escaped so it shows as sent and starts no tag.
std::string DisplayName(std::string_view name);
