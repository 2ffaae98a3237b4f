/*
 * Clicking passes the link's address to open, if one is set.
 */
#include "ui/WebLink.h"

namespace ui
{
void WebLink::clicked()
{
    if (open != nullptr)
        open (getURL().toString (true));
}
} // namespace ui
