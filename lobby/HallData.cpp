#include "lobby/HallData.h"

#include <string.h>

namespace morvek {

THallData::THallData(std::string secondGameCode) : SecondGameCode(std::move(secondGameCode)) {
    Chat.SetLimit(kHallChatLimit);
}

THallData::~THallData() {
    // explicit_bzero is not optimised away as a store to a dying object would be.
    if (!Password.empty()) explicit_bzero(Password.data(), Password.size());
    explicit_bzero(Key.data(), Key.size());
}

}  // namespace morvek
