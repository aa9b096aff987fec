#pragma once
// Pays a reward into the progress record and writes the save file at once, as every reward
// does. Used by the daily reward and the wheel.
namespace af {
class Engine;
}

namespace Vex::Utils {

// False (and a logged error) when the run has no progress record, or the save could not be
// written; the gold then still stands in the record and the next save point writes it.
bool PayGold(af::Engine& engine, int count);

} // namespace Vex::Utils
