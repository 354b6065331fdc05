# Copies the program folder contents next to the executables.
