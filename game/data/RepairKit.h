#pragma once
// Repair-kit stock and the consumables shop's price; saved whole.
#include <cstdint>

struct RepairKit {
    std::int32_t amount = 0;
    std::int32_t price = 0;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("amount", amount);
        ar("price", price);
    }
    static constexpr const char* TypeName = "RepairKit";
};
