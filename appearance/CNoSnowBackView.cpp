/*
 * Passes false to the base view, which leaves out the falling icons.
 */
#include "appearance/CNoSnowBackView.h"

CNoSnowBackView::CNoSnowBackView(QWidget* parent) : CBackView(parent, false) {}
