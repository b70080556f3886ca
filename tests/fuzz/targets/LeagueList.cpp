// The guild league text as the hall document hands it to the list loader: the bytes are the text.
// Every item must come out numbered by arrival and ordered by game name.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/TaskPropData.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTaskPropDataManager manager;
    TConsortianLeagueCaseData& list = manager.ConsortianLeagueCase();
    LoadConsortiaLeaguers(list, std::string(reinterpret_cast<const char*>(data), size));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const auto& item = dynamic_cast<const TConsortiaLeagueData&>(list.GetItem(i));
        if (item.Id != item.Index || item.Id < 0 || item.Id >= list.GetCount()) std::abort();
        if (i > 0 && dynamic_cast<const TConsortiaLeagueData&>(list.GetItem(i - 1)).GameName > item.GameName)
            std::abort();
    }
    return 0;
}
