// The operator layer hidden again after the add-on's work.
#include "Main.h"

#include "Utils.h"

void Main::HideOperators()
{
    // Only a layer that exists is hidden: this runs at the end of every host transaction, which
    // must not add the operator layer to a project that has none.
    QM_LayerState now;
    if (!gLayer.GetState(0, now))
        return;
    bool hidden = true, locked = false, wireframe = true;
    bool third = now.notMyControl;
    (void)gLayer.SetState(0, &hidden, &locked, &third, &wireframe);
}
