#pragma once

#include <cstdint>
#include <memory>

#include "net/Dispatcher.h"
#include "net/InRoomDoc_Base.h"

namespace morvek::test {

// A derived seat and a four-seat table, as a game makes them.
class GamePlayer : public TPlayer_Base {};

class FourSeatTable : public TPaiShiData_Base {
public:
    int32_t SeatCount() const override { return 4; }
    std::unique_ptr<TPlayer_Base> CreatePlayer() override { return std::make_unique<GamePlayer>(); }
};

// A game's document in small: it owns its handler table, counts its finishes and notes the lock
// count at the end of the handler of its own leaving.
class TestRoomDoc : public TRoomDoc_Base {
public:
    TestRoomDoc(TGameCommand_Base* command, const TtagJoinSelf& join, IMsgRegister* dispatcher, TUserList* users,
                TPaiShiData_Base* data)
        : TRoomDoc_Base(nullptr, command, join, nullptr, data) {
        table_ = MakeDisposer<TGameDisposer_Base>(dispatcher, this, users, nullptr);
        Disposer = table_.get();
        dispatcher_ = dynamic_cast<TDispatcher*>(dispatcher);
        SetOnFinish(TProcessFinishEvent::Of<&TestRoomDoc::Finished>(this));
    }
    void PlayerOut(int32_t seat) override {
        TRoomDoc_Base::PlayerOut(seat);
        if (dispatcher_ != nullptr) LocksInPlayerOut = dispatcher_->GetLockCount();
    }

    int32_t LocksInPlayerOut = -1;
    int FinishCount = 0;

private:
    void Finished(TProcessCtrl*) { ++FinishCount; }

    std::unique_ptr<TGameDisposer_Base> table_;
    TDispatcher* dispatcher_ = nullptr;
};

}  // namespace morvek::test
