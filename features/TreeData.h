// The tree settings record (the parameters of YT_TREE as the tree dialogs show them) and its
// changed flags, one per field in declaration order.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_String.h"

constexpr short kTreeFlags = 33;

struct TreeData {
    QM_Long branches = 0;          // 0 enne_rami
    QM_Long branchesSlider = 0;    // 1 the branch slider's copy
    QM_Long depth = 0;             // 2 enne_cicli
    QM_Long depthSlider = 0;       // 3 the depth slider's copy
    QM_Long trunkMaterial = 0;     // 4 mat
    QM_Long leafMaterial = 0;      // 5 mat_foglie
    QM_Long doubled = 0;           // 6 doppio
    QM_Long layer = 0;             // 7 the object's layer
    QM_Long symbolType = 0;        // 8 tipo_simbolo
    QM_Long crownPen = 0;          // 9 penna_chioma
    QM_Long outlinePen = 0;        // 10 penna_bordo
    QM_Long shadowPen = 0;         // 11 penna_ombra
    QM_Long shadowPen2 = 0;        // 12 penna_ombra_2
    QM_Long crownPenNumber = 0;    // 13-16 the four pens as typed in their number fields
    QM_Long outlinePenNumber = 0;
    QM_Long shadowPenNumber = 0;
    QM_Long shadowPen2Number = 0;
    QM_Long sun = 0;               // 17 sole
    QM_Long showText = 0;          // 18 D
    QM_Long textPen = 0;           // 19 penna_font
    QM_Long textPenNumber = 0;     // 20
    QM_Long resolution = 0;        // 21 risoluzione
    short style = 0;               // 22 stile
    short leafType = 0;            // 23 tipo_foglia
    double height = 0;             // 24 ZZYZX
    double angle = 0;              // 25 angolo, in degrees
    double trunk = 0;              // 26 tronco
    double shadowDirection = 0;    // 27 verso_ombra, in degrees
    double textSize = 0;           // 28 F
    QM_String text;                // 29 nome
    QM_String font;                // 30 E
    QM_String customTrunk;         // 31 ramo_custom
    QM_String customLeaves;        // 32 foglia_custom
};

struct TreeDataChg {
    bool flags[kTreeFlags] = {};
};
