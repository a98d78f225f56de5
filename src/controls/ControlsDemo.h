// A window that shows the controls of the library on a dataset (developer aid, not in the menus).
#pragma once

class QWidget;
class TADODataSetMod;

QWidget *CreateControlsDemo(TADODataSetMod &farms, TADODataSetMod &places, QWidget *parent = nullptr);
