// The closing stamp of the program's working connection.
#pragma once

class TADOModConnection;

// The connection stamps Merk.Geschlossen when it is next closed normally (Close or destruction, outside a
// transaction); the next start then knows that the run ended cleanly. A run that ends otherwise leaves
// the stamp older than Merk.Geoeffnet.
void StampWhenClosed(TADOModConnection &connection);
