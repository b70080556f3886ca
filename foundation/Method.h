#pragma once

#include <utility>

namespace morvek {

// A method pointer in its erased form: the code (a thunk) and the object it is called on.
struct TMethod {
    void* Code = nullptr;
    void* Data = nullptr;
    bool operator==(const TMethod&) const = default;
};

template <typename Signature>
class Method;

// An event handler: a member function bound to an object. Two handlers are equal when object and
// member are, so that a handler can be removed again.
template <typename R, typename... Args>
class Method<R(Args...)> {
public:
    Method() = default;

    template <auto Member, typename C>
    static Method Of(C* object) {
        return Method(&Call<Member, C>, object);
    }

    static Method FromErased(const TMethod& erased) {
        return Method(reinterpret_cast<Thunk>(erased.Code), erased.Data);
    }
    TMethod Erased() const { return TMethod{reinterpret_cast<void*>(thunk_), object_}; }

    explicit operator bool() const { return thunk_ != nullptr; }
    R operator()(Args... args) const { return thunk_(object_, std::forward<Args>(args)...); }
    bool operator==(const Method&) const = default;

private:
    using Thunk = R (*)(void*, Args...);
    Method(Thunk thunk, void* object) : thunk_(thunk), object_(object) {}

    template <auto Member, typename C>
    static R Call(void* object, Args... args) {
        return (static_cast<C*>(object)->*Member)(std::forward<Args>(args)...);
    }

    Thunk thunk_ = nullptr;
    void* object_ = nullptr;
};

}  // namespace morvek
