const root = document.getElementById('root');
root.textContent = '岚枢测试页';
