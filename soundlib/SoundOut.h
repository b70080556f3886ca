#pragma once
// One playing sound and the outputs that make them.

#include <cstdint>

namespace brinkel {

class ISoundBufferBase {
public:
    virtual void SetId(int32_t id) = 0;
    virtual int32_t GetId() = 0;
    // ms: the time limit of a looped sound; -1 = none.
    virtual void Play(bool loop, int32_t ms) = 0;
    virtual bool IsFinished() = 0;
    virtual void Stop() = 0;
    virtual ~ISoundBufferBase() = default;
};

class ISoundOut {
public:
    virtual bool Init() = 0;
    virtual ISoundBufferBase* CreateBuffer() = 0;
    virtual void Update(ISoundBufferBase* sound) = 0;
    virtual void DeleteBuffer(ISoundBufferBase* sound) = 0;
    virtual ~ISoundOut() = default;
};

}  // namespace brinkel
