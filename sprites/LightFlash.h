#pragma once

// A light running over an area (or round a rectangle) for a time, leaving coloured sparks behind
// it: a colour flash for the light and a pool of flash particles for the sparks.

#include <cstdint>
#include <memory>

#include "foundation/Method.h"
#include "sprites/BitmapClip.h"
#include "sprites/EffectRandom.h"
#include "sprites/Particles.h"
#include "sprites/Sprites.h"

namespace morvek {

using TPathPointEvent = Method<void(int64_t Elapsed, int32_t TotalMs, int32_t& X, int32_t& Y)>;

class VLightFlashEffectSprite : public AbstractSprite {
public:
    // Random is borrowed (the process's generator when null).
    VLightFlashEffectSprite(VBitmapClip* ParticleClip, VBitmapClip* LightClip, int32_t PeriodMs, int32_t TotalMs,
                            bool AutoFree, TEffectRandom* Random = nullptr);
    ~VLightFlashEffectSprite() override;

    // Sparks per 3 ms; NaN, infinity and negatives change nothing.
    void SetEmissionRate(double Rate);
    double GetEmissionRate() const { return EmissionRate; }

    // Where the light is at that time, in the sprite's coordinates: anywhere on it here.
    virtual void GetPathPoint(int64_t Elapsed, int32_t TotalMs, int32_t& X, int32_t& Y);
    // At each start of a light cycle: the light's grey level.
    virtual void UpdateLightColor(AbstractSprite* Sender = nullptr);
    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return FinishedOnce ? kUpdateNeverDue : 0; }

    VColorFlash* GetLight() const { return Light; }
    TColorFlashParticleArray& GetParticles() { return *Particles; }
    int32_t GetCycles() const { return Cycles; }
    int64_t GetElapsed() const { return Elapsed; }
    bool GetFinished() const { return FinishedOnce; }

    int32_t Jitter = 9;
    // May free the effect.
    TSpriteNotifyEvent OnFinished;
    TPathPointEvent OnPathPoint;

protected:
    void Emit(int64_t From, int64_t To, int32_t X, int32_t Y);

    std::unique_ptr<TColorFlashParticleArray> Particles;
    VColorFlash* Light = nullptr;
    int32_t Cycles;
    int32_t PeriodMs;
    int32_t TotalMs;
    int64_t Elapsed = 0;
    bool AutoFree;
    double EmissionRate = 1.0;
    TEffectRandom* Random;
    bool FinishedOnce = false;
};

// The light goes round a PathWidth x PathHeight rectangle, 1.05 laps over TotalMs, starting at the
// bottom-left corner and going up.
class VRectLightFlashEffectSprite : public VLightFlashEffectSprite {
public:
    VRectLightFlashEffectSprite(VBitmapClip* ParticleClip, VBitmapClip* LightClip, int32_t PeriodMs, int32_t TotalMs,
                                int32_t Width, int32_t Height, bool AutoFree, TEffectRandom* Random = nullptr);

    void GetPathPoint(int64_t Elapsed, int32_t TotalMs, int32_t& X, int32_t& Y) override;

    int32_t PathWidth;
    int32_t PathHeight;
};

}  // namespace morvek
