// Ends while the piano bank is being decoded in the background, as a program or a plug-in module
// may: the decoding must stop and let it end at once, without touching what exit destroys.
// ctest's time limit fails a hang.
#include "engine/PianoSampleBank.h"

#include <cstdio>

int main()
{
    requestPianoZones();

    if (isPianoBankLoaded())
    {
        std::fputs ("the bank was decoded before the program ended\n", stderr);
        return 1;
    }

    return 0;
}
