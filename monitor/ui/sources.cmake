# Sources of monitor/ui
