# bash completion for zarvox5-cli: its commands, their options, and files where a file goes.
_zarvox5_cli() {
  # Plain bash: no helper of the bash-completion package is needed.
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cword=$COMP_CWORD
  local words=("${COMP_WORDS[@]}")
  _zarvox5_files() { COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; }
  local commands="ports cmd get set values flash-block eeprom get-all get-group set-group diff board-info
    store-group upload update activate reinit reboot finalize sd-update send-zudiriza dsp-update dsp-cancel
    run-script backup-presets restore-presets backup-voices restore-voices"
  local options="--serial --midi --log -q --quiet --progress -o -i --block --length --verify --updates
    --no-shadow --activate --name --init-presets --updater --json --yes --version -h --help"
  case $prev in
    -o|-i|--updater) _zarvox5_files; return ;;
    --updates) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --serial) COMPREPLY=($(compgen -W "$(ls /dev/ttyUSB* /dev/ttyACM* 2>/dev/null)" -- "$cur")); return ;;
    --midi|--name|--block|--length) return ;;
  esac
  local command="" w
  for w in "${words[@]:1:cword-1}"; do
    [[ " $commands " == *" $w "* ]] && { command=$w; break; }
  done
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  elif [[ $command == update ]]; then
    # KIND FILE pairs: a file after a kind, a kind after anything else.
    local kinds="firmware eeprom fpga scan wavesets taperings fir presets"
    if [[ " $kinds " == *" $prev "* ]]; then _zarvox5_files; else COMPREPLY=($(compgen -W "$kinds" -- "$cur")); fi
  else
    case $command in
      diff|upload|run-script|restore-presets|restore-voices|send-zudiriza) _zarvox5_files ;;
    esac
  fi
} && complete -F _zarvox5_cli zarvox5-cli
