/*
 * Runs the light-flash effect: the constructor builds a pool of ten flash particles and adds a
 * colour flash child as the light, whose every cycle start calls UpdateLightColor to set its grey
 * tint. Each Update advances Elapsed, asks GetPathPoint and then OnPathPoint where the light is,
 * moves the light there and emits sparks around that point. Once Elapsed passes Cycles whole
 * periods, the light is hidden, the sparks are cleared, OnFinished fires and, with AutoFree, the
 * effect is released. From then on Update only calls the base. The rectangle variant changes only
 * the path.
 */
#include "sprites/LightFlash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "sprites/Rounding.h"

namespace morvek {
namespace {

constexpr int32_t kPoolSize = 10;

int64_t Nearest64(double value) { return int64_t(std::nearbyint(value)); }

}  // namespace

// Cycles counts whole periods in TotalMs: PeriodMs 400 and TotalMs 1000 give 2. A period below 1
// gives 0, so the first Update that adds time ends the effect.
VLightFlashEffectSprite::VLightFlashEffectSprite(VBitmapClip* ParticleClip, VBitmapClip* LightClip, int32_t PeriodMs,
                                                 int32_t TotalMs, bool AutoFree, TEffectRandom* Random)
    : Cycles(PeriodMs < 1 ? 0 : TotalMs / PeriodMs), PeriodMs(PeriodMs), TotalMs(TotalMs), AutoFree(AutoFree),
      Random(Random != nullptr ? Random : &DefaultEffectRandom()) {
    Particles = std::make_unique<TColorFlashParticleArray>(ParticleClip, this, kPoolSize);
    // The light gets the largest cycle count, so it runs until Update ends it by setting its
    // cycles to 0.
    auto light =
        std::make_unique<VColorFlash>(LightClip, PeriodMs, std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu, 1.0);
    light->OnCycleStart = TSpriteNotifyEvent::Of<&VLightFlashEffectSprite::UpdateLightColor>(this);
    Light = AddChild(std::move(light));
}

VLightFlashEffectSprite::~VLightFlashEffectSprite() {
    if (Light != nullptr) Light->OnCycleStart = {};
}

void VLightFlashEffectSprite::SetEmissionRate(double Rate) {
    if (std::isfinite(Rate) && Rate >= 0) EmissionRate = Rate;
}

void VLightFlashEffectSprite::GetPathPoint(int64_t, int32_t, int32_t& X, int32_t& Y) {
    X = Random->Random(Width);
    Y = Random->Random(Height);
}

void VLightFlashEffectSprite::UpdateLightColor(AbstractSprite*) {
    if (Light == nullptr) return;
    const int32_t frames = Light->GetFrameCount();
    int32_t grey = 255;
    if (frames > 0) {
        const int32_t current = Light->CurrentFrame();
        if (Cycles == 1) {
            const double half = frames / 2.0;
            // With one cycle the grey rises and falls over the frames: with 10 frames, half is 5,
            // so frame 0 gives 0, frame 5 gives 255 and frame 8 gives (5 - 3) * 255 / 5 = 102.
            grey = RoundHalfEven((half - std::fabs(current - half)) * 255 / half);
        } else if (Light->GetCycles() == Cycles) {
            grey = int32_t(int64_t(current) * 255 / frames);
        } else if (Light->GetCycles() == 1) {
            grey = int32_t(int64_t(frames - current) * 255 / frames);
        }
    }
    grey = std::clamp(grey, 0, 255);
    const uint32_t g = uint32_t(grey);
    Light->SetTint(0xFF000000u | g << 16 | g << 8 | g);
}

void VLightFlashEffectSprite::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    // Ended once and for all: a test that stayed true would fire OnFinished every frame.
    if (FinishedOnce) return;
    Elapsed += ElapsedMs;
    // FinishedOnce is set before any handler runs, so a handler that calls Update again cannot
    // finish the effect twice.
    if (Elapsed > int64_t(Cycles) * PeriodMs) {
        FinishedOnce = true;
        if (Light != nullptr) {
            Light->SetCycles(0);
            Light->SetVisible(false);
        }
        Particles->Clear();
        // The weak pointer is taken before OnFinished, so a handler that frees the effect is seen
        // and this freed object is not touched again.
        const std::weak_ptr<void> alive = Alive();
        if (OnFinished) {
            OnFinished(this);
            if (alive.expired()) return;
        }
        if (AutoFree) Release();
        return;
    }
    int32_t x = 0, y = 0;
    GetPathPoint(Elapsed, TotalMs, x, y);
    if (OnPathPoint) {
        const std::weak_ptr<void> alive = Alive();
        OnPathPoint(Elapsed, TotalMs, x, y);
        if (alive.expired()) return;
    }
    if (Light != nullptr) Light->SetPosition(x, y);
    // Sparks are numbered along the whole run at EmissionRate per 3 ms, and a frame emits those
    // numbered between the old and the new time. At rate 1, going from 30 ms to 45 ms emits
    // numbers 10 to 14, which is five sparks. The fractions carry over from frame to frame.
    Emit(Nearest64(double(Elapsed - ElapsedMs) * EmissionRate / 3), Nearest64(double(Elapsed) * EmissionRate / 3), x,
         y);
}

void VLightFlashEffectSprite::Emit(int64_t From, int64_t To, int32_t X, int32_t Y) {
    for (int64_t k = From; k < To; ++k) {
        TColorFlashParticle* particle = Particles->AcquireFlash();
        VColorFlash* flash = particle->GetFlash();
        if (flash != nullptr) {
            flash->SetCycleMs(Random->Random(PeriodMs / 2) + PeriodMs / 4);
            flash->SetCycles(Random->Random(2) + 1);
            const uint32_t red = uint32_t(56 + Random->Random(200));
            const uint32_t green = uint32_t(56 + Random->Random(200));
            const uint32_t blue = uint32_t(56 + Random->Random(200));
            flash->SetTint(0xFF000000u | red << 16 | green << 8 | blue);
            flash->SetVisible(true);
            flash->SetReverse(Random->Random(2) > 0);
        }
        // OnEnd hands the particle back to the pool when its flash ends.
        particle->OnEnd = TParticleEvent::Of<&TColorFlashParticleArray::ReleaseParticle>(Particles.get());
        const double rx = Random->RandomReal() - 0.5;
        // Each spark steps from the previous spark, not from the path point. The squared offset is
        // never negative, so the steps only add to X and Y.
        X += RoundHalfEven(rx * rx * Jitter);
        const double ry = Random->RandomReal() - 0.5;
        Y += RoundHalfEven(ry * ry * Jitter);
        particle->SetX(X);
        particle->SetY(Y);
        if (flash != nullptr) flash->SetPosition(X, Y);
    }
}

VRectLightFlashEffectSprite::VRectLightFlashEffectSprite(VBitmapClip* ParticleClip, VBitmapClip* LightClip,
                                                         int32_t PeriodMs, int32_t TotalMs, int32_t Width,
                                                         int32_t Height, bool AutoFree, TEffectRandom* Random)
    : VLightFlashEffectSprite(ParticleClip, LightClip, PeriodMs, TotalMs, AutoFree, Random), PathWidth(Width),
      PathHeight(Height) {}

void VRectLightFlashEffectSprite::GetPathPoint(int64_t Elapsed, int32_t Total, int32_t& X, int32_t& Y) {
    const int64_t perimeter = 2 * int64_t(PathWidth) + 2 * int64_t(PathHeight);
    int64_t q = 0;
    if (Total >= 1 && perimeter > 0) {
        // q is the distance along the perimeter, covering 1.05 laps over Total. For example, a 100
        // x 50 path has a perimeter of 300. With Total 1000 and Elapsed 500, q = round(157.5) =
        // 158, which falls on the right edge at X 100, Y 8.
        q = Nearest64(double(Elapsed) * (double(perimeter) * 1.05) / Total) % perimeter;
        // A negative Elapsed leaves a negative remainder; adding the perimeter brings it back into
        // the range [0, perimeter).
        if (q < 0) q += perimeter;
    }
    if (q < PathHeight) {
        X = 0, Y = int32_t(PathHeight - q);
    } else if (q < int64_t(PathWidth) + PathHeight) {
        X = int32_t(q - PathHeight), Y = 0;
    } else if (q < int64_t(PathWidth) + 2 * int64_t(PathHeight)) {
        X = PathWidth, Y = int32_t(q - PathHeight - PathWidth);
    } else {
        X = int32_t(perimeter - q), Y = PathHeight;
    }
}

}  // namespace morvek
