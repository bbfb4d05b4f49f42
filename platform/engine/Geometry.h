// Plain value types for sizes and rectangles in points.
#pragma once

namespace cocos2d {

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct Size {
    float width = 0;
    float height = 0;
    Size() = default;
    Size(float w, float h) : width(w), height(h) {}
};

struct Rect {
    Vec2 origin;
    Size size;
    Rect() = default;
    Rect(float x, float y, float w, float h) : origin{x, y}, size(w, h) {}
};

}  // namespace cocos2d
