#pragma once

#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace morvek::platform {

// Where a picture of a fixed size lies when a client area of another size shows it: one factor for
// both axes (the picture keeps its shape), as large as fits, centred, bars where the shapes differ.
// At a whole factor each picture pixel becomes k x k client pixels; at any other the picture is
// filtered smoothly (bilinear, reaching one picture pixel beyond the one under a client pixel).
class PictureFit {
public:
    PictureFit() = default;
    PictureFit(int32_t pictureWidth, int32_t pictureHeight, int32_t clientWidth, int32_t clientHeight);

    int32_t PictureWidth() const { return pictureWidth_; }
    int32_t PictureHeight() const { return pictureHeight_; }
    int32_t ClientWidth() const { return clientWidth_; }
    int32_t ClientHeight() const { return clientHeight_; }
    // The picture's place in the client area.
    const TRect& Target() const { return target_; }
    // The picture is the client area itself: no scaling, no bars.
    bool Identity() const;
    // k when the picture is shown exactly k times its size (1 with bars too), else 0.
    int32_t WholeFactor() const { return wholeFactor_; }
    bool Smooth() const { return wholeFactor_ == 0; }
    // How far beyond a changed picture pixel its change shows: one pixel with the smooth filter.
    int32_t FilterReach() const { return Smooth() ? 1 : 0; }
    // Client pixels per picture pixel.
    double Scale() const;

    // The picture pixel under a client pixel. Not clamped: a point in a bar lies outside the picture.
    TPoint ClientToPicture(TPoint client) const;
    // The client pixel where a picture pixel's area begins (a point beyond the picture maps beyond it too).
    TPoint PictureToClient(TPoint picture) const;
    // Every client pixel whose colour a change of these picture pixels can alter: the rectangle
    // grown by the filter's reach, mapped to the client pixels it covers, within the target.
    TRect ChangedClientRect(const TRect& picture) const;
    // The parts of the client area outside the target (none, two or four).
    std::vector<TRect> Bars() const;

    bool operator==(const PictureFit&) const = default;

private:
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    TRect target_;
    int32_t wholeFactor_ = 1;
};

// Draws the client pixels of area (client coordinates, clipped to the target) from the picture:
// nearest at a whole factor, bilinear otherwise. Pixels are 32-bit with the channels in bytes
// (any order: each channel is filtered alike); the client rows are written, nothing else.
// A scaler keeps the fit's per-column and per-row tables between calls.
class PictureScaler {
public:
    void Draw(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
              int32_t clientPitch, const TRect& area);

private:
    void Prepare(const PictureFit& fit);
    void DrawWhole(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                   int32_t clientPitch, const TRect& area);
    void DrawSmooth(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                    int32_t clientPitch, const TRect& area);

    PictureFit prepared_;
    bool ready_ = false;
    // Per target column / row: the first of the two picture pixels and the second one's weight (0..256).
    std::vector<int32_t> columnSource_, rowSource_;
    std::vector<uint16_t> columnWeight_, rowWeight_;
    // Per target column the two taps' weights, each repeated for the four channels.
    std::vector<uint16_t> columnTaps_;
    // Two picture rows filtered across, 16 bits a channel, and the picture rows they hold.
    std::vector<uint16_t> across_[2];
    int32_t acrossRow_[2] = {-1, -1};
};

// The plain reference of the same drawing, pixel for pixel (the tests compare the two).
void DrawPictureReference(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                          int32_t clientPitch, const TRect& area);

// A whole picture scaled to width x height by the same rule (a cursor's image with the picture).
std::vector<uint32_t> ScaleImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t toWidth,
                                 int32_t toHeight);

}  // namespace morvek::platform
