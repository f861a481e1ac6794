#pragma once

#include <cstdint>

namespace morva {

// The shape being edited. The editor's play area implements it; every set redraws.
// Values stay fractional until a commit rounds them into the step's record.
class LiveShape {
public:
    virtual ~LiveShape() = default;

    virtual std::int16_t Shape() const = 0;
    virtual float Height() const = 0;
    virtual float Width() const = 0;
    virtual float Top() const = 0;
    virtual float Left() const = 0;

    virtual void SetShape(std::int16_t kind) = 0;
    virtual void SetHeight(float twips) = 0;
    virtual void SetWidth(float twips) = 0;
    virtual void SetTop(float twips) = 0;
    virtual void SetLeft(float twips) = 0;
};

// A shape with no window behind it: for tools and tests that need a LiveShape.
class PlainLiveShape final : public LiveShape {
public:
    std::int16_t Shape() const override { return shape_; }
    float Height() const override { return height_; }
    float Width() const override { return width_; }
    float Top() const override { return top_; }
    float Left() const override { return left_; }

    void SetShape(std::int16_t kind) override { shape_ = kind; }
    void SetHeight(float twips) override { height_ = twips; }
    void SetWidth(float twips) override { width_ = twips; }
    void SetTop(float twips) override { top_ = twips; }
    void SetLeft(float twips) override { left_ = twips; }

private:
    std::int16_t shape_ = 0;
    float height_ = 0;
    float width_ = 0;
    float top_ = 0;
    float left_ = 0;
};

// Applied in the order Top, Left, Height, Width, Shape.
void NewProblemShape(LiveShape& shape); // 500 x 500 square at 120, 240
void BlankStepShape(LiveShape& shape);  // 675 x 675 square at 120, 240

} // namespace morva
