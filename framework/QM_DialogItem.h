// Rectangles in item pixels and the kinds of dialog items the framework draws into.
#pragma once

struct QM_Rect {
    short top = 0;
    short left = 0;
    short bottom = 0;
    short right = 0;
};

enum QM_Dialog_ItemType : int {
    QM_Dialog_UserItem = 0,
    QM_Dialog_ListBox = 1,
    QM_Dialog_ListView = 2,
};
