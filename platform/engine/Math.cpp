/*
 * Turns angles, axes and directions into quaternions and back, and measures and blends rotations.
 * Public angles are degrees, converted to radians around the trigonometric calls. The angle
 * functions limit dot products before acos, since rounding just past 1 would give NaN.
 * RotateTowards builds on AngleBetween and Slerp.
 */
#include "Math.h"

namespace af {

float AngleBetween(const Vec3& a, const Vec3& b) {
    float denom = std::sqrt(a.SquaredLength() * b.SquaredLength());
    if (denom < 1e-12f) return 0.0f;
    return std::acos(Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * RadToDeg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float angle = AngleBetween(from, to);
    // Only the sign of the axis product counts: +Z to +X about +Y crosses to +Y, giving +90; the
    // reverse gives -90.
    return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = axis.Normalized();
    float half = degrees * DegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float pitchDeg, float yawDeg, float rollDeg) {
    return AngleAxis(yawDeg, Vec3::Up()) * AngleAxis(pitchDeg, Vec3::Right()) *
           AngleAxis(rollDeg, Vec3::Forward());
}

Quat Quat::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) return Identity();
    return {x / len, y / len, z / len, w / len};
}

Quat Quat::LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = forwardIn.Normalized();
    if (f.SquaredLength() < 1e-12f) return Identity();
    Vec3 r = Cross(upIn, f);
    if (r.SquaredLength() < 1e-12f) r = Cross(Vec3::Forward(), f);  // forward parallel to up
    // Reached when forward lies along Z and up gives no perpendicular either.
    if (r.SquaredLength() < 1e-12f) r = Vec3::Right();
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal; choosing a large
    // one keeps s away from zero. Facing -Z with +Y up gives the diagonal -1, 1, -1, so the third
    // branch yields s = 4 and y = 1, a half turn.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): yaw about Y, then pitch about X, then roll about Z.
    float sinPitch = Clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    // Near straight up or down, yaw and roll turn about the same axis, so roll is set to 0 and yaw
    // carries both.
    if (std::fabs(sinPitch) > 0.9999f) {
        yaw = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        roll = 0.0f;
    } else {
        yaw = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        roll = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    auto wrap360 = [](float rad) {
        float d = std::fmod(rad * RadToDeg, 360.0f);
        return d < 0.0f ? d + 360.0f : d;
    };
    return {wrap360(pitch), wrap360(yaw), wrap360(roll)};
}

Quat Slerp(const Quat& a, const Quat& bIn, float t) {
    t = Clamp01(t);
    Quat b = bIn;
    float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosTheta < 0.0f) {
        // b and -b are the same rotation; flipping takes the shorter arc, so yaw 0 to 350 passes
        // through 355, not 175.
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // sinTheta would be close to zero here, so a normalized linear blend avoids the division.
    if (cosTheta > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float theta = std::acos(cosTheta);
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float AngleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * RadToDeg;
}

Quat RotateTowards(const Quat& a, const Quat& b, float maxDegrees) {
    float angle = AngleBetween(a, b);
    // Keeps a zero angle out of the division below. At 90 degrees apart with maxDegrees 30, t is
    // 1/3.
    if (angle < 1e-4f) return b;
    return Slerp(a, b, std::min(1.0f, maxDegrees / angle));
}

float WrapAngle(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign, leaving (-360, 360): 270 becomes -90, and -180 becomes 180.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

} // namespace af
