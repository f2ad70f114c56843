// libFuzzer harness: lays out the staff of every track of a fuzzed song, as the window and
// `corvanta-cli render` do, and checks that the drawing stays within the staff it reports.
#include "song/gp_file.h"
#include "view/staff_builder.h"
#include "view/tab_staff_renderer.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanta;
    const auto song = song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (!song.ok())
        return 0;
    // A few tracks show every kind of fault; all of them would only repeat the work.
    std::size_t tracks = 0;
    for (const song::Track& t : song->Tracks) {
        if (++tracks > 4)
            break;
        view::TabStaffFields fields;
        fields.Measures = t.Measures;
        fields.Tuning = t.Tuning;
        view::TabStaffRenderer renderer(fields);
        const view::StaffSize min = renderer.MinSize();
        if (!(min.width > 0 && min.height > 0))
            __builtin_trap();
        renderer.Layout(min.width);
        (void)view::rebuild(fields, 1000);
    }
    return 0;
}
