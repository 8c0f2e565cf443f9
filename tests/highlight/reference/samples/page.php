<?php
// Lists the users that match a query.
declare(strict_types=1);

require_once __DIR__ . '/lib/db.php';

/**
 * Finds users whose name starts with $prefix.
 */
function find_users(PDO $db, string $prefix, int $limit = 20): array
{
    $stmt = $db->prepare('SELECT id, name FROM users WHERE name LIKE ? LIMIT ?');
    $stmt->execute([$prefix . '%', $limit]);
    return $stmt->fetchAll(PDO::FETCH_ASSOC);
}

$users = find_users(connect(), $_GET['q'] ?? '');
$title = "Usuários: " . count($users);
?>
<!DOCTYPE html>
<html lang="pt-BR">
<head>
  <meta charset="utf-8">
  <title><?= htmlspecialchars($title) ?></title>
  <style>
    body { font-family: sans-serif; color: #333; }
  </style>
</head>
<body class="<?php echo $users ? 'full' : 'empty'; ?>">
  <!-- the list -->
  <ul>
  <?php foreach ($users as $i => $user): ?>
    <li id="user-<?= (int) $user['id'] ?>" data-index="<?= $i ?>"><?= htmlspecialchars($user['name']) ?></li>
  <?php endforeach; ?>
  </ul>
  <?php if (count($users) === 0) { ?>
    <p>Nenhum resultado &mdash; tente outra busca.</p>
  <?php } ?>
  <script>
    const total = <?= json_encode(count($users)) ?>;
    console.log(`total: ${total}`);
  </script>
<?php
# shell-style comment
$heredoc = <<<EOT
  Name: {$user['name']}
  EOT;
/* block
   comment */ echo 0x1F + 1.5e3;
?>
</body>
</html>
