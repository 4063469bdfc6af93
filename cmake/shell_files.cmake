# Writes OUTPUT, the header that builds the shell files into the program for --shell=NAME: for
# each shell its start-up file and then its completion, as they stand under SOURCE_DIR/shell.
# Run by the build (cmake -P) whenever one of the files changes.
set(bash_files quorvantel.bash completion/quorvantel.bash)
set(zsh_files quorvantel.zsh completion/_quorvantel)
set(fish_files quorvantel.fish completion/quorvantel.fish)
set(bash_constant kBashIntegration)
set(zsh_constant kZshIntegration)
set(fish_constant kFishIntegration)

set(header "// Made by cmake/shell_files.cmake from the files in shell/.\n#pragma once\n\n")
string(APPEND header "#include <string_view>\n")
foreach(shell bash zsh fish)
  string(APPEND header "\ninline constexpr std::string_view ${${shell}_constant} =")
  foreach(file ${${shell}_files})
    file(READ "${SOURCE_DIR}/shell/${file}" text)
    # A raw string literal holds every byte but its own closing sequence.
    string(FIND "${text}" ")qvshell\"" closing)
    if(NOT closing EQUAL -1)
      message(FATAL_ERROR "shell/${file} holds )qvshell\", which would end its string early")
    endif()
    string(APPEND header "\n    R\"qvshell(${text})qvshell\"")
  endforeach()
  string(APPEND header ";\n")
endforeach()
file(WRITE "${OUTPUT}" "${header}")
