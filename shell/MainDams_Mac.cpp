// The dam button of the macOS variant: a notice only.
#include "Main.h"

#include "DialogsDam_Mac.h"

void Main::Dams()
{
    CDamDlg dam;
    (void)dam.ShowDialog();  // the notice has nothing to confirm
}
