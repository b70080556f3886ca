#pragma once

// A tinted additive frame flash, and a pool of particles each carrying one. The pool keeps its
// particles (and their flash sprites) and hands them out again through a stack of free indices, so
// a steady effect makes no sprites and no surfaces.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "graphics/GraphicInter.h"
#include "sprites/BitmapClip.h"
#include "sprites/LifeWatch.h"
#include "sprites/Sprites.h"

namespace morvek {

// Plays the clip's frames over CycleMs, Cycles times, added onto the target centred on the sprite
// (a 0 x 0 sprite centres them on its position). Work holds the whole clip picture scaled and
// tinted, rebuilt once per change.
class VColorFlash : public AbstractSprite {
public:
    // A scale that is not a finite number counts as 1.
    VColorFlash(VBitmapClip* Clip, int32_t CycleMs, int32_t Cycles, TARGBColor32 Tint, double Scale);
    ~VColorFlash() override;

    // Elapsed, cycles, clip, tint, scale, frame, cycle flag, direction and both handlers.
    void Assign(const VColorFlash& Other);
    void SetTint(TARGBColor32 Value);
    TARGBColor32 GetTint() const { return Tint; }
    // The time into the cycle is rescaled with it.
    void SetCycleMs(int32_t Ms);
    int32_t GetCycleMs() const { return CycleMs; }
    void SetCycles(int32_t Value) { Cycles = Value; }
    int32_t GetCycles() const { return Cycles; }
    void SetReverse(bool Value) { Reverse = Value; }
    bool GetReverse() const { return Reverse; }
    void SetOnFinished(TSpriteNotifyEvent Handler) { OnFinished = Handler; }
    void SetOnCycleStart(TSpriteNotifyEvent Handler) { OnCycleStart = Handler; }
    // Rows x columns of the clip (0 without one).
    int32_t GetFrameCount() const;
    // FrameIndex within the clip, counted from the end with Reverse (-1 while none shows).
    int32_t CurrentFrame() const;
    int32_t GetFrameIndex() const { return FrameIndex; }
    int32_t GetElapsed() const { return Elapsed; }
    bool GetInCycle() const { return InCycle; }
    VBitmapClip* GetClip() const { return Clip; }
    AbstractSurface& GetWork() { return *Work; }
    int64_t GetWorkRebuilds() const { return WorkRebuilds; }

    void Update(int32_t ElapsedMs) override;
    // Takes a new stamp every update.
    int32_t UpdateDueMs() const override { return 0; }
    void Draw(AbstractSurface& Surface) override;

    // Both may free the flash.
    TSpriteNotifyEvent OnFinished;
    TSpriteNotifyEvent OnCycleStart;

protected:
    // Hooks run before the handlers.
    virtual void Finished() {}
    virtual void CycleStart() {}
    void RebuildWork();

    int32_t Elapsed = 0;
    int32_t Cycles;
    VBitmapClip* Clip;
    TARGBColor32 Tint;
    double Scale;
    int32_t FrameIndex = -1;
    bool InCycle = false;
    bool Reverse = false;
    std::unique_ptr<AbstractSurface> Work;
    int32_t CycleMs;
    bool Dirty = true;
    int64_t WorkRebuilds = 0;
};

class TParticle {
public:
    virtual ~TParticle() = default;
    // Position, speed and age of an active source; an inactive one makes this one inactive.
    virtual void Assign(const TParticle& Source);
    virtual void Step(int32_t Ms);
    // Stored in 16.16 fixed point (truncated, kept within range).
    void SetX(double V);
    void SetY(double V);

    bool Active = false;
    int32_t X = 0, Y = 0;    // 16.16
    int32_t VX = 0, VY = 0;  // 16.16 per millisecond
    int32_t Age = 0;
    int32_t Index = -1;    // place in its pool
    TLifeWatched Watched;  // handlers may free a particle
};

class TAbstractParticleArray {
public:
    virtual ~TAbstractParticleArray() = default;
    virtual void Step(int32_t Ms) = 0;
};

class TParticleArray : public TAbstractParticleArray {
public:
    explicit TParticleArray(int32_t Count);
    ~TParticleArray() override;
    TParticleArray(const TParticleArray&) = delete;
    TParticleArray& operator=(const TParticleArray&) = delete;

    void Step(int32_t Ms) override;
    virtual std::unique_ptr<TParticle> CreateParticle();
    virtual void FreeParticle(std::unique_ptr<TParticle> Particle);
    // A free particle, active; with none free the pool grows by one first.
    virtual TParticle* Acquire();
    // Only an active particle: inactive and free again.
    virtual void Release(TParticle* Particle);
    // Grows the pool to Count particles, each made free.
    void Grow(int32_t Count);
    // Frees every particle.
    void Clear();

    int32_t Count() const { return int32_t(Particles.size()); }
    int32_t FreeCount() const { return int32_t(FreeStack.size()); }
    TParticle* GetParticle(int32_t Index) const { return Particles.at(size_t(Index)).get(); }

protected:
    // For pools whose particles a subclass makes: it grows the pool itself.
    struct TDeferGrow {};
    explicit TParticleArray(TDeferGrow) {}

    std::vector<std::unique_ptr<TParticle>> Particles;
    std::vector<int32_t> FreeStack;
};

class TColorFlashParticle;
using TParticleEvent = Method<void(TColorFlashParticle* Particle)>;

// A particle shown by a colour flash: the flash's cycle start and end are its start and end.
class TColorFlashParticle : public TParticle {
public:
    // The flash goes to the owner's children (kept by the particle when there is no owner).
    TColorFlashParticle(VBitmapClip* Clip, AbstractSprite* Owner);
    // The flash stops and hides, and goes: released from its parent, freed when the particle kept it.
    ~TColorFlashParticle() override;

    // Null once the flash has died with its parent.
    VColorFlash* GetFlash() const { return FlashLife.expired() ? nullptr : Flash; }

    TParticleEvent OnStart;
    TParticleEvent OnEnd;

private:
    void FlashCycleStart(AbstractSprite*);
    void FlashFinished(AbstractSprite*);

    VColorFlash* Flash;
    std::weak_ptr<void> FlashLife;
    std::unique_ptr<VColorFlash> OwnedFlash;
};

class TColorFlashParticleArray : public TParticleArray {
public:
    TColorFlashParticleArray(VBitmapClip* Clip, AbstractSprite* Owner, int32_t Count);

    std::unique_ptr<TParticle> CreateParticle() override;
    // Also stops and hides the particle's flash.
    void Release(TParticle* Particle) override;
    TColorFlashParticle* AcquireFlash() { return static_cast<TColorFlashParticle*>(Acquire()); }
    virtual void ParticleStarted(TColorFlashParticle*) {}
    // Back into the pool.
    virtual void ParticleEnded(TColorFlashParticle* Particle) { Release(Particle); }
    // A handler that only puts the particle back.
    void ReleaseParticle(TColorFlashParticle* Particle) { Release(Particle); }

    // Either may free the particle or the pool.
    TParticleEvent OnParticleStart;
    TParticleEvent OnParticleEnd;

private:
    void Started(TColorFlashParticle* Particle);
    void Ended(TColorFlashParticle* Particle);

    VBitmapClip* Clip;
    AbstractSprite* Owner;
    TLifeWatched watched_;
};

}  // namespace morvek
