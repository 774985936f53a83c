// Layout boxes and the float tolerance test.
#pragma once

struct Box {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Moves the box by the other box's origin (makes a child box absolute).
inline void translateBox(Box& box, Box other) {
    box.x += other.x;
    box.y += other.y;
}
inline void setBoxWidth(Box& box, const float& width) {
    box.width = width;
}
inline void setBoxHeight(Box& box, const float& height) {
    box.height = height;
}
inline bool isNearZero(const float& value) {
    return (value < 0 ? -value : value) < 1e-6f;
}
