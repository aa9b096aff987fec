#pragma once
// The blends the stream components steer with, and the stream's typed reads.
#include <cmath>

#include "platform/engine/Math.h"
#include "platform/netservice/ClientTypes.h"

namespace mp {

// Normalised linear interpolation the short way round; t is clamped to [0, 1].
inline af::Quat Nlerp(const af::Quat& a, const af::Quat& b, float t) {
    t = af::Clamp01(t);
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0 ? -1.0f : 1.0f;
    af::Quat q{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t, a.w + (s * b.w - a.w) * t};
    return q.Normalized();
}

inline af::Vec3 LerpClamped(const af::Vec3& a, const af::Vec3& b, float t) { return af::Lerp(a, b, af::Clamp01(t)); }

inline af::net::NetVector3 ToNet(const af::Vec3& v) { return {v.x, v.y, v.z}; }
inline af::net::NetRotation ToNet(const af::Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline af::Vec3 FromNet(const af::net::NetVector3& v) { return {v.x, v.y, v.z}; }
inline af::Quat FromNet(const af::net::NetRotation& q) { return {q.x, q.y, q.z, q.w}; }

// The next value of a record as T; false when the record holds something else (or ends).
template <class T>
bool ReadNext(af::net::SerializationStream& stream, T& out) {
    af::net::NetValue value = stream.ReceiveNext();
    if (!std::holds_alternative<T>(value)) return false;
    out = std::get<T>(value);
    return true;
}

}  // namespace mp
