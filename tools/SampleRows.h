#pragma once
// The sample rows of the three tables, as plain values. Everything is returned by value.

#include <QDateTime>
#include <QList>
#include <QString>

struct SampleEmployee {
  int empNo;
  QString lastName;
  QString firstName;
  QString phoneExt;
  QDateTime hireDate;
  double salary;
};

struct SampleSpecies {
  double speciesNo;
  QString category;
  QString commonName;
  QString speciesName;
  double lengthCm;
  QString notes;
};

// The kind of figure the animal's picture shows.
enum class AnimalFigure { Quadruped, HornedQuadruped, Bird, Turtle };

struct SampleAnimal {
  QString name;
  int size;
  int weight;
  QString area;
  AnimalFigure figure;
};

// A few dozen employees; numbers are unique, 2 is among them, 9 and 12 are free.
QList<SampleEmployee> SampleEmployees();
// About twenty-five species, with unique species numbers.
QList<SampleSpecies> SampleSpeciesList();
// About ten animals.
QList<SampleAnimal> SampleAnimals();

// Employee number index + 1 of a large generated table (names and values vary with index).
// With sharedPrefix every last name begins with "Fernández " and a second surname follows.
SampleEmployee GeneratedEmployee(int index, bool sharedPrefix = false);

// Inches from centimetres, rounded to one decimal.
double CentimetresToInches(double cm);
