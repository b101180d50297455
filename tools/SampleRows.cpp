/*
 * Supplies the rows for the sample tables: fixed lists of employees, species and animals, and a
 * function that computes as many further employees as wanted. The lists are built anew on each
 * call and returned by value, so a caller may keep or change its copy. GeneratedEmployee derives
 * each field from the index alone, which makes a row the same on every run and lets rows be made
 * in any order. The braces fill the row types by position, so the order of the values has to
 * follow the order of the fields in their declarations.
 */
#include "tools/SampleRows.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace {

QDateTime Day(int year, int month, int day) {
  // Midnight in local time, as no time zone is given: the hire dates carry no time of day.
  return QDateTime(QDate(year, month, day), QTime(0, 0));
}

}  // namespace

QList<SampleEmployee> SampleEmployees() {
  // The numbers rise but leave gaps (2, 4, 5, 8), so a row's place does not give its number;
  // generated employees run without gaps from 1. Hire dates rise together with the numbers, while
  // names and salaries do not, so sorting by either of those gives another order. Several names
  // have accents or ñ, and one last name contains a space.
  return {
      {2, "Urquiza", "Leandro", "201", Day(1989, 3, 14), 41200.0},
      {4, "Salcedo", "Maite", "214", Day(1990, 6, 1), 38750.0},
      {5, "Barrenechea", "Íñigo", "233", Day(1990, 11, 19), 52300.0},
      {8, "Quintanilla", "Rocío", "118", Day(1991, 2, 4), 29800.0},
      {11, "Ferrándiz", "Benigno", "305", Day(1991, 9, 23), 33400.0},
      {14, "Olabarría", "Nerea", "142", Day(1992, 1, 7), 44100.0},
      {15, "Castañeda", "Gervasio", "377", Day(1992, 5, 30), 61000.0},
      {17, "Villaverde", "Amparo", "120", Day(1993, 8, 16), 27650.0},
      {20, "Montesinos", "Eulalio", "256", Day(1993, 12, 2), 35900.0},
      {23, "Garrigós", "Celia", "289", Day(1994, 4, 11), 39100.0},
      {26, "Echevarren", "Fermín", "310", Day(1994, 10, 25), 47800.0},
      {29, "Larrañaga", "Begoña", "102", Day(1995, 3, 3), 31250.0},
      {31, "Palomares", "Teodoro", "221", Day(1995, 7, 18), 28900.0},
      {34, "Riquelme", "Azucena", "346", Day(1996, 2, 27), 55600.0},
      {37, "Sotomayor", "Clemente", "133", Day(1996, 9, 9), 36300.0},
      {40, "Arrieta", "Visitación", "278", Day(1997, 1, 20), 30700.0},
      {42, "Benavente", "Anselmo", "159", Day(1997, 6, 13), 42900.0},
      {45, "Cifuentes", "Paloma", "364", Day(1998, 3, 2), 49500.0},
      {48, "Domínguez Oliva", "Ramiro", "187", Day(1998, 10, 5), 26400.0},
      {51, "Escalante", "Inmaculada", "240", Day(1999, 4, 26), 37800.0},
      {54, "Figueroa", "Baltasar", "318", Day(1999, 11, 15), 58200.0},
      {57, "Goicoechea", "Ainhoa", "107", Day(2000, 5, 8), 33900.0},
      {60, "Hinojosa", "Casimiro", "295", Day(2001, 1, 29), 40600.0},
      {63, "Iturbe", "Milagros", "352", Day(2001, 8, 21), 29300.0},
      {66, "Jáuregui", "Severino", "126", Day(2002, 2, 12), 45700.0},
      {69, "Lasheras", "Consuelo", "263", Day(2002, 9, 30), 34500.0},
      {72, "Mendizábal", "Eustaquio", "331", Day(2003, 6, 17), 51900.0},
      {75, "Nogueras", "Remedios", "148", Day(2004, 3, 22), 28100.0},
      {78, "Orellana", "Hermenegildo", "209", Day(2005, 1, 10), 39900.0},
      {81, "Peñalver", "Socorro", "372", Day(2006, 4, 3), 32600.0},
  };
}

double CentimetresToInches(double cm) {
  // Rounds to one decimal by scaling up and down again: 35 cm is 13.7795 inches, which becomes
  // 137.795, then 138, then 13.8. In the same way 250 cm gives 98.4.
  return std::round(cm / 2.54 * 10.0) / 10.0;
}

QList<SampleSpecies> SampleSpeciesList() {
  // Lengths are in centimetres only; the inches are worked out from them at the insert. The
  // numbers run from 501 without gaps in list order, and the place in the list (number minus 501)
  // is what picks the fish picture. A row added in the middle therefore changes the pictures of
  // the rows after it, while one added at the end leaves the others as they are.
  return {
      {501, "Espáridos", "Dorada", "Sparus aurata", 35,
       "Frente con una banda dorada entre los ojos. Vive en praderas y fondos arenosos."},
      {502, "Morónidos", "Lubina", "Dicentrarchus labrax", 50,
       "Entra en estuarios y puertos; caza de noche cerca de las rompientes."},
      {503, "Gádidos", "Merluza", "Merluccius merluccius", 60,
       "Pasa el día cerca del fondo y sube de noche a cazar en aguas medias."},
      {504, "Lófidos", "Rape", "Lophius piscatorius", 100,
       "Espera inmóvil en el fondo y atrae a sus presas con un filamento de la cabeza."},
      {505, "Espáridos", "Besugo", "Pagellus bogaraveo", 35,
       "Mancha oscura sobre el arranque de la aleta pectoral; forma bancos en invierno."},
      {506, "Clupeidos", "Sardina", "Sardina pilchardus", 20,
       "Bancos enormes que siguen al plancton a lo largo de la costa."},
      {507, "Engráulidos", "Boquerón", "Engraulis encrasicolus", 15,
       "Boca muy grande para su tamaño; filtra el plancton nadando."},
      {508, "Escómbridos", "Atún rojo", "Thunnus thynnus", 250,
       "Gran nadador de altura que cruza el océano para desovar en aguas templadas."},
      {509, "Escómbridos", "Caballa", "Scomber scombrus", 30,
       "Dorso verde azulado con líneas onduladas oscuras; nada en bancos rápidos."},
      {510, "Carángidos", "Jurel", "Trachurus trachurus", 30,
       "Línea lateral cubierta de escudos óseos; muy común en la plataforma."},
      {511, "Múlidos", "Salmonete de roca", "Mullus surmuletus", 25,
       "Busca alimento en la arena con dos barbillas bajo la mandíbula."},
      {512, "Planos", "Rodaballo", "Scophthalmus maximus", 60,
       "Pez plano con los dos ojos en el lado izquierdo; cambia de color según el fondo."},
      {513, "Planos", "Lenguado", "Solea solea", 35,
       "Se entierra en la arena durante el día dejando fuera sólo los ojos."},
      {514, "Serránidos", "Mero", "Epinephelus marginatus", 90,
       "Habita cuevas de roca y puede vivir más de cincuenta años."},
      {515, "Espáridos", "Dentón", "Dentex dentex", 70,
       "Dientes caninos fuertes; caza peces y calamares sobre fondos rocosos."},
      {516, "Xífidos", "Pez espada", "Xiphias gladius", 300,
       "La mandíbula superior forma una espada plana que usa para aturdir presas."},
      {517, "Cóngridos", "Congrio", "Conger conger", 150,
       "Cuerpo de anguila sin escamas; se esconde en grietas y pecios."},
      {518, "Murénidos", "Morena", "Muraena helena", 100,
       "Piel moteada y mordisco potente; respira abriendo y cerrando la boca."},
      {519, "Mólidos", "Pez luna", "Mola mola", 180,
       "Cuerpo casi redondo sin aleta caudal verdadera; toma el sol en superficie."},
      {520, "Rayas", "Raya de clavos", "Raja clavata", 70,
       "Espinas gruesas sobre el dorso y la cola; pone huevos en cápsulas córneas."},
      {521, "Tiburones", "Tintorera", "Prionace glauca", 250,
       "Tiburón azul de mar abierto con aletas pectorales muy largas."},
      {522, "Escorpénidos", "Cabracho", "Scorpaena scrofa", 35,
       "Espinas venenosas en la aleta dorsal; se camufla entre las algas."},
      {523, "Espáridos", "Sargo", "Diplodus sargus", 30,
       "Cinco franjas verticales oscuras; frecuenta las rocas batidas por las olas."},
      {524, "Esciénidos", "Corvina", "Argyrosomus regius", 120,
       "Produce sonidos con la vejiga natatoria, audibles desde las barcas."},
      {525, "Zeidos", "Pez de San Pedro", "Zeus faber", 40,
       "Mancha negra redonda en cada costado; se acerca a sus presas de frente."},
  };
}

QList<SampleAnimal> SampleAnimals() {
  // The last value picks which figure is drawn, and the place in the list varies its colours and
  // proportions. Two rows of the same figure, such as the two birds at places 3 and 4, still get
  // different pictures.
  return {
      {"Oso pardo", 200, 250, "Montaña palentina", AnimalFigure::Quadruped},
      {"Lince", 95, 13, "Sierra Morena", AnimalFigure::Quadruped},
      {"Lobo", 140, 40, "Sierra de la Culebra", AnimalFigure::Quadruped},
      {"Cigüeña", 105, 4, "Extremadura", AnimalFigure::Bird},
      {"Águila", 85, 5, "Monfragüe", AnimalFigure::Bird},
      {"Jabalí", 150, 90, "Montes de Toledo", AnimalFigure::Quadruped},
      {"Ciervo", 210, 160, "Cabañeros", AnimalFigure::HornedQuadruped},
      {"Zorro", 110, 7, "Meseta norte", AnimalFigure::Quadruped},
      {"Tortuga", 20, 1, "Delta del Ebro", AnimalFigure::Turtle},
      {"Rebeco", 120, 35, "Picos de Europa", AnimalFigure::HornedQuadruped},
  };
}

// The index counts from 0 and must not be negative, as its remainders are used as places in the
// name lists.
SampleEmployee GeneratedEmployee(int index, bool sharedPrefix) {
  // Static, so both lists are built on the first call only and not again for each of what may be
  // many thousands of rows.
  static const QStringList lastNames = {"Aranda",  "Bermejo", "Carrasco", "Delgado", "Esteban",
                                        "Fuentes", "Gallego", "Herrero",  "Ibarra",  "Lozano",
                                        "Marín",   "Navarro", "Ortega",   "Pastor",  "Quesada",
                                        "Rubio",   "Serrano", "Toledo",   "Valero",  "Zamora"};
  static const QStringList firstNames = {"Adela", "Bruno",  "Carmen", "Darío",  "Elena",
                                         "Félix", "Gloria", "Hugo",   "Irene",  "Julián",
                                         "Lidia", "Mateo",  "Noelia", "Óscar",  "Pilar",
                                         "Raúl",  "Sonia",  "Tomás",  "Úrsula", "Vicente"};
  // The length of the last-name list also sets how often the first name changes: once in 20 rows.
  // A pair of names therefore comes back after 20 * 20 = 400 rows, with or without the prefix.
  const int n = lastNames.size();
  // Numbers and names do not go in step: the name order is not the number order.
  const int name = static_cast<int>((static_cast<qint64>(index) * 7919 + index / n) % n);
  // Index 25 gives number 26, last name at place 25 % 20 = 5 (or, with the prefix, at place 16),
  // first name at place 1, extension 125, hire date 26 January 1985 and salary 20000 + 925 =
  // 20925. The remainders hold extensions within 100 to 999, hire dates within 8000 days from the
  // start of 1985, and salaries within 20000 to 59999. With the prefix, the names differ only
  // after its ten characters, the space included.
  return {index + 1,
          sharedPrefix ? QStringLiteral("Fernández ") + lastNames[name] : lastNames[index % n],
          firstNames[(index / n) % firstNames.size()],
          QString::number(100 + index % 900),
          Day(1985, 1, 1).addDays(index % 8000),
          20000.0 + (index * 37) % 40000};
}
