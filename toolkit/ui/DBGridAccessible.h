#pragma once
// What assistive technology reads of a DBGrid: Qt's own table description, but with the focus
// where it is: on the current cell while the grid has the focus, on nothing of the grid when
// it has not (Qt's cells report the focus whenever they are current, even in a grid the user
// is not in). Owns nothing; the interfaces belong to Qt's accessibility cache.

// Makes DBGrids use it; call before the first grid is described (DBGrid's constructor does).
void DescribeGridsWithTrueFocus();
