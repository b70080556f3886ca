/*
 * VColorFlash plays a bitmap clip's frames once per CycleMs for a set number of cycles. It draws
 * each frame additively from a work surface, a tinted and optionally rescaled copy of the whole
 * clip sheet, rebuilt at draw time only when marked dirty. TParticle keeps its position and
 * velocity scaled by 65536, along with its slot index. TParticleArray owns the particles and a
 * stack of free slot indexes that Acquire pops and Release pushes. TColorFlashParticleArray makes
 * particles that each hold a VColorFlash, owned or a child of an owner sprite, and routes the
 * flash's cycle-start and finish events through the particle to the array.
 */
#include "sprites/Particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/Q_Draw.h"
#include "sprites/EffectSurfaces.h"
#include "sprites/Rounding.h"
#include "sprites/ZoomSprites.h"

namespace morvek {

// ---- VColorFlash -------------------------------------------------------------------------------------

VColorFlash::VColorFlash(VBitmapClip* Clip, int32_t CycleMs, int32_t Cycles, TARGBColor32 Tint, double Scale)
    : Cycles(Cycles), Clip(Clip), Tint(Tint), Scale(std::isfinite(Scale) ? Scale : 1.0), Work(NewCacheSurface()),
      CycleMs(CycleMs) {}

VColorFlash::~VColorFlash() = default;

void VColorFlash::Assign(const VColorFlash& Other) {
    Elapsed = Other.Elapsed;
    Cycles = Other.Cycles;
    Clip = Other.Clip;
    Tint = Other.Tint;
    Scale = Other.Scale;
    FrameIndex = Other.FrameIndex;
    InCycle = Other.InCycle;
    Reverse = Other.Reverse;
    OnFinished = Other.OnFinished;
    OnCycleStart = Other.OnCycleStart;
    // CycleMs and the work surface are not copied; Dirty rebuilds the surface from the copied
    // clip, tint and scale on the next draw.
    Dirty = true;
}

void VColorFlash::SetTint(TARGBColor32 Value) {
    if (Value == Tint) return;
    Tint = Value;
    Dirty = true;
}

void VColorFlash::SetCycleMs(int32_t Ms) {
    // Keeps the same share of the cycle elapsed: 250 of 1000 ms becomes 100 of 400. The old length
    // counts as at least 1, so a zero length never divides by zero.
    const int64_t old = std::max(CycleMs, 1);
    Elapsed = int32_t(std::clamp<int64_t>(int64_t(Elapsed) * Ms / old, INT32_MIN, INT32_MAX));
    CycleMs = Ms;
}

int32_t VColorFlash::GetFrameCount() const { return Clip == nullptr ? 0 : Clip->FrameCount(); }

int32_t VColorFlash::CurrentFrame() const {
    const int32_t count = GetFrameCount();
    // Returns -1 with no frames or no frame running. Otherwise the index wraps and Reverse mirrors
    // it: with 8 frames, index 2 gives 5.
    if (count <= 0 || FrameIndex < 0) return -1;
    const int32_t frame = FrameIndex % count;
    return Reverse ? count - 1 - frame : frame;
}

void VColorFlash::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    Touch();
    if (Cycles <= 0) {
        FrameIndex = -1;
        InCycle = false;
        Elapsed = 0;
        return;
    }
    // OnCycleStart and OnFinished may free the sprite; this token lets the code return without
    // touching members afterwards.
    const std::weak_ptr<void> alive = Alive();
    if (!InCycle) {
        // The CycleStart hook runs before the handler, once per cycle, because InCycle stays true
        // until a cycle ends.
        CycleStart();
        if (OnCycleStart) {
            OnCycleStart(this);
            if (alive.expired()) return;
        }
    }
    InCycle = true;
    Elapsed = int32_t(std::min<int64_t>(int64_t(Elapsed) + ElapsedMs, INT32_MAX));
    const int64_t count = GetFrameCount();
    const int64_t cycle = std::max(CycleMs, 1);
    // The frame follows the share of the cycle elapsed: 8 frames, a 1000 ms cycle and 380 ms give
    // frame 3. Reaching count ends the cycle.
    const int64_t frame = count * Elapsed / cycle;
    FrameIndex = int32_t(std::min<int64_t>(frame, INT32_MAX));
    if (frame < count) return;
    // A frameless clip has nothing to show: its cycles end at once.
    --Cycles;
    // On the last cycle everything resets first; Finished and then OnFinished come last because
    // the handler may free the sprite.
    if (Cycles <= 0) {
        FrameIndex = -1;
        InCycle = false;
        Elapsed = 0;
        Finished();
        if (OnFinished) OnFinished(this);
        return;
    }
    // The overshoot carries into the next cycle: 1120 ms of a 1000 ms cycle leaves 120, and frame
    // 9 of 8 becomes 1. InCycle false makes the next Update start a new cycle.
    InCycle = false;
    Elapsed = int32_t(Elapsed % cycle);
    FrameIndex = count == 0 ? -1 : int32_t(frame % count);
}

void VColorFlash::RebuildWork() {
    if (!Dirty) return;
    Dirty = false;
    Touch();
    ++WorkRebuilds;
    AbstractSurface* image = Clip == nullptr ? nullptr : Clip->GetSurface();
    // A missing or empty sheet leaves a 0-size work surface, so Draw returns early.
    if (image == nullptr || image->IsEmpty()) {
        SizeCache(*Work, 0, 0);
        return;
    }
    if (Scale == 1) {
        CopyPixels(*Work, image);
    } else {
        VZoomSprite zoom(image, 2);
        zoom.SetScale(Scale);
        AbstractSurface& zoomed = zoom.GetShownSurface();
        // Each frame's scaled size is rounded half to even, then multiplied by the columns and
        // rows, so frames keep whole-pixel sizes and Draw's division by cols lands on frame edges.
        // For example, 33 px at 1.5 gives 49.5, which rounds to 50, and 4 columns give 200.
        const double frameWidth = Clip->GetFrameWidth() * Scale, frameHeight = Clip->GetFrameHeight() * Scale;
        // A non-positive, NaN or huge frame size makes the sheet 0 by 0.
        const bool sane = frameWidth > 0 && frameWidth < 1e6 && frameHeight > 0 && frameHeight < 1e6;
        const int64_t width = sane ? int64_t(Clip->GetCols()) * RoundHalfEven(frameWidth) : 0;
        const int64_t height = sane ? int64_t(Clip->GetRows()) * RoundHalfEven(frameHeight) : 0;
        // A size past int32, or a failed SizeCache, returns here without tinting.
        if (width > INT32_MAX || height > INT32_MAX || !SizeCache(*Work, int32_t(width), int32_t(height))) return;
        if (!zoomed.IsEmpty())
            BlitImage(SurfacePixels(*Work), (int32_t(width) - zoomed.GetWidth()) / 2,
                      (int32_t(height) - zoomed.GetHeight()) / 2, SurfacePixels(zoomed));
    }
    // The tint goes onto the whole sheet once here, so Draw copies frames without tinting them.
    ModulateRect(SurfacePixels(*Work), Tint);
}

void VColorFlash::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    RebuildWork();
    const int32_t count = GetFrameCount();
    if (Cycles < 1 || FrameIndex < 0 || FrameIndex >= count || Work->IsEmpty()) return;
    const int32_t cols = Clip->GetCols(), rows = Clip->GetRows();
    const int32_t frameWidth = Work->GetWidth() / cols, frameHeight = Work->GetHeight() / rows;
    // Frames run across, then down the sheet: with 4 columns, frame 6 is column 2, row 1.
    const int32_t column = FrameIndex % cols, row = FrameIndex / cols;
    const TRect source{column * frameWidth, row * frameHeight, (column + 1) * frameWidth, (row + 1) * frameHeight};
    const TRect at = GetAbsoluteRect();
    // The frame is centred on the sprite's rectangle and blended additively at full strength.
    const int32_t x = at.Left + (Width - frameWidth) / 2, y = at.Top + (Height - frameHeight) / 2;
    Surface.GetCanvas().DrawAddRect(*Work, source, {x, y, x + frameWidth, y + frameHeight}, 255);
}

// ---- TParticle ---------------------------------------------------------------------------------------

void TParticle::Assign(const TParticle& Source) {
    // An inactive source only deactivates this particle. An active one copies position, velocity
    // and age, but never Active or Index.
    if (!Source.Active) {
        Active = false;
        return;
    }
    X = Source.X;
    Y = Source.Y;
    VX = Source.VX;
    VY = Source.VY;
    Age = Source.Age;
}

void TParticle::Step(int32_t Ms) {
    // Wrapping fixed-point arithmetic, done unsigned so that it is defined.
    X = int32_t(uint32_t(X) + uint32_t(Ms) * uint32_t(VX));
    Y = int32_t(uint32_t(Y) + uint32_t(Ms) * uint32_t(VY));
    Age = int32_t(std::min<int64_t>(int64_t(Age) + Ms, INT32_MAX));
}

namespace {

int32_t FixedPoint(double v) {
    // The value is scaled by 65536 and then truncated toward zero: 1.5 becomes 98304.
    const double scaled = std::trunc(v * 65536);
    // NaN is the only value unequal to itself and maps to 0; the clamp pins infinities to the
    // int32 range.
    if (!(scaled == scaled)) return 0;
    return int32_t(std::clamp<double>(scaled, INT32_MIN, INT32_MAX));
}

}  // namespace

void TParticle::SetX(double V) { X = FixedPoint(V); }
void TParticle::SetY(double V) { Y = FixedPoint(V); }

// ---- TParticleArray ----------------------------------------------------------------------------------

TParticleArray::TParticleArray(int32_t Count) { Grow(Count); }

TParticleArray::~TParticleArray() = default;

void TParticleArray::Step(int32_t Ms) {
    for (const auto& particle : Particles)
        if (particle != nullptr && particle->Active) particle->Step(Ms);
}

std::unique_ptr<TParticle> TParticleArray::CreateParticle() { return std::make_unique<TParticle>(); }

void TParticleArray::FreeParticle(std::unique_ptr<TParticle> Particle) { Particle.reset(); }

void TParticleArray::Grow(int32_t Count) {
    // Each new particle gets its slot index and is marked active, so that Release, which ignores
    // inactive particles, pushes it onto the free stack. A Count at or below the current size adds
    // nothing.
    while (int32_t(Particles.size()) < Count) {
        std::unique_ptr<TParticle> particle = CreateParticle();
        TParticle* raw = particle.get();
        raw->Index = int32_t(Particles.size());
        raw->Active = true;
        Particles.push_back(std::move(particle));
        Release(raw);
    }
}

TParticle* TParticleArray::Acquire() {
    // An empty free stack grows the pool by one slot; the last particle released is reused first.
    if (FreeStack.empty()) Grow(Count() + 1);
    const int32_t index = FreeStack.back();
    FreeStack.pop_back();
    TParticle* particle = Particles[size_t(index)].get();
    particle->Active = true;
    return particle;
}

void TParticleArray::Release(TParticle* Particle) {
    // Null or already free particles are ignored, so a double release never pushes an index twice.
    if (Particle == nullptr || !Particle->Active) return;
    Particle->Active = false;
    FreeStack.push_back(Particle->Index);
}

void TParticleArray::Clear() {
    // Particles is emptied and the free stack cleared before FreeParticle runs on each moved-out
    // particle.
    std::vector<std::unique_ptr<TParticle>> particles = std::move(Particles);
    Particles.clear();
    FreeStack.clear();
    for (auto& particle : particles) FreeParticle(std::move(particle));
}

// ---- TColorFlashParticle -----------------------------------------------------------------------------

TColorFlashParticle::TColorFlashParticle(VBitmapClip* Clip, AbstractSprite* Owner) {
    // The flash starts with 0 cycles, so it shows nothing until its cycles are set.
    auto flash = std::make_unique<VColorFlash>(Clip, 1000, 0, 0xFFFFFFFFu, 1.0);
    flash->OnCycleStart = TSpriteNotifyEvent::Of<&TColorFlashParticle::FlashCycleStart>(this);
    flash->OnFinished = TSpriteNotifyEvent::Of<&TColorFlashParticle::FlashFinished>(this);
    FlashLife = flash->Alive();
    if (Owner != nullptr)
        Flash = Owner->AddChild(std::move(flash));
    else
        Flash = (OwnedFlash = std::move(flash)).get();
}

TColorFlashParticle::~TColorFlashParticle() {
    VColorFlash* flash = GetFlash();
    // A flash the particle owns dies with OwnedFlash; a child flash is detached, stopped and
    // hidden first.
    if (flash == nullptr || OwnedFlash != nullptr) return;
    flash->OnCycleStart = {};
    flash->OnFinished = {};
    flash->SetCycles(0);
    flash->SetVisible(false);
    // Never freed in place: the particle may go inside the flash's own update.
    flash->Release();
}

void TColorFlashParticle::FlashCycleStart(AbstractSprite*) {
    if (OnStart) OnStart(this);
}

void TColorFlashParticle::FlashFinished(AbstractSprite*) {
    if (OnEnd) OnEnd(this);
}

// ---- TColorFlashParticleArray ------------------------------------------------------------------------

TColorFlashParticleArray::TColorFlashParticleArray(VBitmapClip* Clip, AbstractSprite* Owner, int32_t Count)
    : TParticleArray(TDeferGrow{}), Clip(Clip), Owner(Owner) {
    // Grown here rather than in the base constructor, whose virtual calls would reach
    // TParticleArray::CreateParticle, and only after Clip and Owner are set.
    Grow(Count);
}

std::unique_ptr<TParticle> TColorFlashParticleArray::CreateParticle() {
    auto particle = std::make_unique<TColorFlashParticle>(Clip, Owner);
    particle->OnStart = TParticleEvent::Of<&TColorFlashParticleArray::Started>(this);
    particle->OnEnd = TParticleEvent::Of<&TColorFlashParticleArray::Ended>(this);
    return particle;
}

void TColorFlashParticleArray::Release(TParticle* Particle) {
    if (Particle == nullptr || !Particle->Active) return;
    TParticleArray::Release(Particle);
    // Besides freeing the slot, this stops and hides the flash; Particle must be a
    // TColorFlashParticle, as CreateParticle makes.
    if (VColorFlash* flash = static_cast<TColorFlashParticle*>(Particle)->GetFlash()) {
        flash->SetCycles(0);
        flash->SetVisible(false);
    }
}

void TColorFlashParticleArray::Started(TColorFlashParticle* Particle) {
    if (OnParticleStart) {
        // The handler may free the array or the particle; in that case the ParticleStarted hook is
        // skipped.
        const TLifeWatch pool(watched_), particle(Particle->Watched);
        OnParticleStart(Particle);
        if (pool.Gone() || particle.Gone()) return;
    }
    ParticleStarted(Particle);
}

void TColorFlashParticleArray::Ended(TColorFlashParticle* Particle) {
    if (OnParticleEnd) {
        // As in Started, the ParticleEnded hook runs only if both the array and the particle
        // survived the handler.
        const TLifeWatch pool(watched_), particle(Particle->Watched);
        OnParticleEnd(Particle);
        if (pool.Gone() || particle.Gone()) return;
    }
    ParticleEnded(Particle);
}

}  // namespace morvek
